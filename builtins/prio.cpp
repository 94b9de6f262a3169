// prio: the input and output builtins. Output and input are redirected
// through two tables of named streams whose slot 0 is the console ("user");
// writing goes through print_output, reading through the scanner's
// character layer and the parser, so both reach the log while it is open.
#include <cstdio>
#include <cstring>

#include "builtins/prbltin.h"
#include "core/pralloc.h"
#include "core/pratom.h"
#include "database/prconsult.h"
#include "engine/prlush.h"
#include "engine/prtrace.h"
#include "engine/prunify.h"
#include "host/prconsole.h"
#include "host/prerror.h"
#include "printer/prprint.h"
#include "reader/prparse.h"
#include "reader/prscan.h"

// The console and 14 files for each direction (OutputFiles is the host's,
// which writes them out at every flush point).
constexpr const char* CONSOLE_NAME = "user";
constexpr const char* FREE_NAME = "";

// Lines the internal-error reports of the tables name.
constexpr int TELLING_LINE = 333;
constexpr int CLOSE_OUTPUT_LINE = 365;
constexpr int SEEING_LINE = 802;
constexpr int CLOSE_INPUT_LINE = 834;

// An input slot: the stream is the console's or one of InputStreams.
struct input_slot {
  const char* name;
  pr_stream* stream;
  file_identity id;
};

static input_slot InputFiles[MAX_OPEN_FILES];
// Slot i of InputFiles reads through InputStreams[i] (i >= 1), so a
// character given back stays with its file while another one is current.
static pr_stream InputStreams[MAX_OPEN_FILES];

void init_file_tables() {
  // A free output slot has the empty name and no stream.
  // The console's own files, so that a name of one of them is the console.
  file_identity out{}, in{};
  identify_file("/dev/stdout", &out);
  identify_file("/dev/stdin", &in);
  OutputFiles[0] = {CONSOLE_NAME, stdout, false, out};
  InputFiles[0] = {CONSOLE_NAME, &ConsoleInput, in};
  for (int i = 1; i < MAX_OPEN_FILES; ++i) {
    OutputFiles[i] = {FREE_NAME, nullptr, false, {}};
    InputFiles[i] = {FREE_NAME, nullptr, {}};
  }
}

// A permanent copy of a file name; names are never reclaimed.
static const char* keep_name(const char* name) {
  return copy_text(name, STRING_ZONE);
}

static bool cannot_open(const char* name) {
  show_message(format_text("can't open %s", name));
  return false;
}

static bool no_free_slot() {
  show_message("Too many open files");
  return false;
}

// The slot named `name` (never a free one), or -1; *free_slot
// gets the first free slot, or -1 when every slot is taken.
template <typename slot>
static int find_slot(const slot* table, const char* name, int* free_slot) {
  *free_slot = -1;
  for (int i = 0; i < MAX_OPEN_FILES; ++i) {
    if (table[i].name[0] == '\0') {
      if (*free_slot < 0) *free_slot = i;
    } else if (strcmp(table[i].name, name) == 0) {
      return i;
    }
  }
  return -1;
}

// The slot whose file `name` designates under another name too (same
// device and inode), or -1.
template <typename slot>
static int same_file_slot(const slot* table, const char* name) {
  file_identity id;
  if (!identify_file(name, &id)) return -1;
  for (int i = 0; i < MAX_OPEN_FILES; ++i)
    if (table[i].stream && same_file(table[i].id, id)) return i;
  return -1;
}

// The log and a file open for output are never one file: their texts
// would be written over each other.
static bool is_log_file(const char* name) {
  file_identity id;
  return LogFile && identify_file(name, &id) && same_file(LogId, id);
}

static bool open_already(const char* name) {
  show_message(format_text("%s is open already", name));
  return false;
}

// Makes the named file (or the console) the current output; a file seen
// for the first time is created or emptied. Another name of a file open
// already is that file's slot: one stream, written on where it stopped.
// False after a message. The empty name is no file: it is refused as a
// name that cannot be opened.
static bool open_output(const char* name) {
  if (!name[0]) return cannot_open(name);
  int free_slot;
  int i = find_slot(OutputFiles, name, &free_slot);
  if (i < 0) i = same_file_slot(OutputFiles, name);
  if (i >= 0) {
    CurrentOutput = OutputFiles[i].stream;
    return true;
  }
  if (is_log_file(name)) return open_already(name);
  if (free_slot < 0) return no_free_slot();
  if (!open_output_file(free_slot, name, keep_name(name)))
    return cannot_open(name);
  CurrentOutput = OutputFiles[free_slot].stream;
  return true;
}

// As open_output for the current input; the file must exist.
static bool open_input(const char* name) {
  if (!name[0]) return cannot_open(name);
  int free_slot;
  int i = find_slot(InputFiles, name, &free_slot);
  if (i < 0) i = same_file_slot(InputFiles, name);
  if (i >= 0) {
    CurrentInput = InputFiles[i].stream;
    return true;
  }
  if (free_slot < 0) return no_free_slot();
  pr_stream* s = &InputStreams[free_slot];
  file_identity id{};
  identify_file(name, &id);
  const char* kept = keep_name(name);
  if (!open_stream(s, kept)) return cannot_open(name);
  InputFiles[free_slot] = {kept, s, id};
  CurrentInput = s;
  return true;
}

static const char* output_name() {
  for (const output_slot& slot : OutputFiles)
    if (slot.stream == CurrentOutput) return slot.name;
  internal_error("prbltin", TELLING_LINE, "telling");
}

static const char* input_name() {
  for (const input_slot& slot : InputFiles)
    if (slot.stream == CurrentInput) return slot.name;
  internal_error("prbltin", SEEING_LINE, "seeing");
}

// Closes the current output file and returns to the console; the console
// itself is never closed.
static void close_output(FILE* stream) {
  if (stream == stdout) return;
  for (int i = 1; i < MAX_OPEN_FILES; ++i) {
    if (OutputFiles[i].stream != stream) continue;
    close_output_file(stream);
    OutputFiles[i] = {FREE_NAME, nullptr, false, {}};
    CurrentOutput = stdout;
    return;
  }
  internal_error("prbltin", CLOSE_OUTPUT_LINE, "close_output");
}

static void close_input(pr_stream* stream) {
  if (stream == &ConsoleInput) return;
  for (int i = 1; i < MAX_OPEN_FILES; ++i) {
    if (InputFiles[i].stream != stream) continue;
    close_stream(stream);
    InputFiles[i] = {FREE_NAME, nullptr, {}};
    CurrentInput = &ConsoleInput;
    return;
  }
  internal_error("prbltin", CLOSE_INPUT_LINE, "close_input");
}

int16_t bi_tell() {
  NODEPTR name = typed_arg(1, STRING);
  if (!name) return BUILTIN_ERROR;
  return open_output(name->value.string) ? BUILTIN_SUCCESS : BUILTIN_FAIL;
}

int16_t bi_telling() {
  return unify_arg_string(1, output_name());
}

int16_t bi_told() {
  close_output(CurrentOutput);
  return BUILTIN_SUCCESS;
}

int16_t bi_see() {
  NODEPTR name = typed_arg(1, STRING);
  if (!name) return BUILTIN_ERROR;
  return open_input(name->value.string) ? BUILTIN_SUCCESS : BUILTIN_FAIL;
}

int16_t bi_seeing() {
  return unify_arg_string(1, input_name());
}

int16_t bi_seen() {
  close_input(CurrentInput);
  return BUILTIN_SUCCESS;
}

// Writes argument 1; the count goes to argument 2 when there is one, and
// the term stays written when that unification fails.
int16_t bi_display() {
  if (!get_arg(1)) return arg_missing(1);
  int16_t count = print_molecule(DerefNode, DerefEnv);
  if (!get_arg(2)) return BUILTIN_SUCCESS;
  return unify_arg_int(2, count);
}

int16_t bi_writes() {
  NODEPTR text = typed_arg(1, STRING);
  if (!text) return BUILTIN_ERROR;
  print_output(text->value.string);
  return BUILTIN_SUCCESS;
}

int16_t bi_nl() {
  print_output("\n");
  return BUILTIN_SUCCESS;
}

// Only the low 8 bits count; code 0 makes the empty text, so nothing is
// written.
int16_t bi_put() {
  NODEPTR code = typed_arg(1, INT);
  if (!code) return BUILTIN_ERROR;
  FormatBuffer[0] = static_cast<char>(code->value.integer & 0xFF);
  FormatBuffer[1] = '\0';
  print_output(FormatBuffer);
  return BUILTIN_SUCCESS;
}

int16_t bi_consult() {
  NODEPTR file = get_arg(1);
  if (!file) return arg_missing(1);
  const char* name;
  if (file->type == ATOM) {
    name = file->value.atom->name;
  } else if (file->type == STRING) {
    name = file->value.string;
  } else {
    return arg_bad(1, "atom or string");
  }
  bool show_added = TraceLevel > 0;
  return consult_file(name, HEAP_ZONE, show_added) ? BUILTIN_SUCCESS
                                                   : BUILTIN_FAIL;
}

// Without arguments every user predicate is listed; a builtin's name lists
// nothing.
int16_t bi_listing() {
  if (is_nil(GoalArgs)) {
    list_user_predicates();
    return BUILTIN_SUCCESS;
  }
  NODEPTR name = typed_arg(1, ATOM);
  if (!name) return BUILTIN_ERROR;
  atom_entry* atom = name->value.atom;
  if (!is_builtin_atom(atom)) print_clause_chain(atom->definition.clauses);
  return BUILTIN_SUCCESS;
}

// A log already open is closed first, so its text is complete and its
// stream is not lost. After a failed open logging is off. A file open for
// output by tell is refused: the log is never written over it.
int16_t bi_logging() {
  NODEPTR name = typed_arg(1, STRING);
  if (!name) return BUILTIN_ERROR;
  close_log();
  const char* file = name->value.string;
  int free_slot;
  int slot = find_slot(OutputFiles, file, &free_slot);
  if (slot <= 0 && file[0]) slot = same_file_slot(OutputFiles, file);
  if (slot > 0) {
    open_already(file);
    return BUILTIN_FAIL;
  }
  if (!open_log(file)) {
    cannot_open(file);
    return BUILTIN_FAIL;
  }
  return BUILTIN_SUCCESS;
}

int16_t bi_nologging() {
  close_log();
  return BUILTIN_SUCCESS;
}

// Reads one term; its variables get a fresh environment.
int16_t bi_read() {
  if (!get_arg(1)) return BUILTIN_ERROR;
  molecule target = {DerefNode, DerefEnv};
  reset_var_table();
  NODEPTR term = alloc_node(CONTROL_ZONE);
  if (!parse_term(false, CONTROL_ZONE, term)) return BUILTIN_FAIL;
  subst_cell* env = subst_alloc(static_cast<uint16_t>(VarCount * CELL_SIZE));
  return static_cast<int16_t>(unify(target.node, target.env, term, env));
}

// Collects the word that starts with `c` into TokenBuffer, consuming the
// blank after it. A word longer than the buffer holds is cut there and the
// rest stays in the input for the next read. False at the end of input.
static bool collect_word(int c) {
  uint16_t length = 0;
  for (;;) {
    if (length == TokenBufferSize - 1) {
      push_back_char();
      break;
    }
    TokenBuffer[length++] = static_cast<char>(c);
    c = next_char();
    if (c < 0) return false;
    if (is_white(c)) break;
  }
  TokenBuffer[length] = '\0';
  return true;
}

int16_t bi_read_word() {
  int c;
  do {
    c = next_char();
    if (c < 0) return BUILTIN_FAIL;
  } while (is_white(c));
  if (!collect_word(c)) return BUILTIN_FAIL;
  return unify_arg_string(1, TokenBuffer);
}

// The character is consumed before argument 1 is looked at.
int16_t bi_get() {
  int16_t c = static_cast<int16_t>(next_char());
  return unify_arg_int(1, c);
}
