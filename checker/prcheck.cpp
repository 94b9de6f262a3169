// prcheck: reads programs with the interpreter's reader and reports their
// problems.
#include "checker/prcheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#define PR_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#define PR_EXPORT
#endif

#include "builtins/prbltin.h"
#include "core/pralloc.h"
#include "core/pratom.h"
#include "host/prconsole.h"
#include "host/prerror.h"
#include "host/prstart.h"
#include "reader/prparse.h"
#include "reader/prscan.h"

// A file larger than this is not read: no zone can hold a 16th of it.
constexpr size_t MAX_CHECKED_TEXT = 1u << 20;
// Native bytes of the zones a session reads in, per byte of text, so that
// no text can fill them: every pair is an element whose first token is a
// byte or more, and an atom entry with its name, a string's copy or a real
// takes less than two pairs for each byte of its token and the blank after
// it. The slack holds the builtins.
constexpr size_t HEAP_PER_BYTE = sizeof(pair);
constexpr size_t STRINGS_PER_BYTE = 2 * sizeof(pair);
constexpr size_t ZONE_SLACK = 64u << 10;
constexpr uint32_t MAX_TOKEN_BUFFER = 65535;
// Distances up to this suggest a defined name for an undefined one.
constexpr int SUGGEST_DISTANCE = 2;

// ---------------------------------------------------------------------------
// Sessions: storage and globals of their own.

struct saved_globals {
  zone heap, strings, control;
  uintptr_t shadow_room;
  atom_entry* table[ATOM_BUCKETS];
  atom_entry* last_builtin;
  atom_entry* nil_atom;
  NODEPTR nil_node;
  clause_record* nil_clause;
  NODEPTR answer_var;
  predicate_entry* predicates;
  predicate_entry* predicates_last;
  char* token_buffer;
  uint16_t token_size;
  char* format_buffer;
  uint16_t format_size;
  pr_stream* input;
  int16_t line;
  int16_t current_char;
  int16_t var_count;
  bool in_comment;
  int comment_prev;
  bool quiet;
  const char* last_error;
};

static saved_globals Saved;
static char* SessionStorage;
static char* CheckTokenBuffer;
static char CheckFormatBuffer[DEFAULT_BUFFER_SIZE];

static void save_globals() {
  Saved.heap = Heap;
  Saved.strings = StringZone;
  Saved.control = ControlStack;
  Saved.shadow_room = HeapShadowRoom;
  memcpy(Saved.table, AtomTable, sizeof AtomTable);
  Saved.last_builtin = LastBuiltin;
  Saved.nil_atom = NilAtom;
  Saved.nil_node = NilNode;
  Saved.nil_clause = NilClause;
  Saved.answer_var = AnswerVarNode;
  Saved.predicates = PredicateList;
  Saved.predicates_last = PredicateListLast;
  Saved.token_buffer = TokenBuffer;
  Saved.token_size = TokenBufferSize;
  Saved.format_buffer = FormatBuffer;
  Saved.format_size = FormatBufferSize;
  Saved.input = CurrentInput;
  Saved.line = LineNumber;
  Saved.current_char = CurrentChar;
  Saved.var_count = VarCount;
  Saved.in_comment = InComment;
  Saved.comment_prev = CommentPrev;
  Saved.quiet = QuietParseErrors;
  Saved.last_error = LastParseError;
}

static void restore_globals() {
  Heap = Saved.heap;
  StringZone = Saved.strings;
  ControlStack = Saved.control;
  HeapShadowRoom = Saved.shadow_room;
  memcpy(AtomTable, Saved.table, sizeof AtomTable);
  LastBuiltin = Saved.last_builtin;
  NilAtom = Saved.nil_atom;
  NilNode = Saved.nil_node;
  NilClause = Saved.nil_clause;
  AnswerVarNode = Saved.answer_var;
  PredicateList = Saved.predicates;
  PredicateListLast = Saved.predicates_last;
  TokenBuffer = Saved.token_buffer;
  TokenBufferSize = Saved.token_size;
  FormatBuffer = Saved.format_buffer;
  FormatBufferSize = Saved.format_size;
  CurrentInput = Saved.input;
  LineNumber = Saved.line;
  CurrentChar = Saved.current_char;
  VarCount = Saved.var_count;
  InComment = Saved.in_comment;
  CommentPrev = Saved.comment_prev;
  QuietParseErrors = Saved.quiet;
  LastParseError = Saved.last_error;
}

static void set_zone(zone& z, char* base, size_t size) {
  z.base = z.top = base;
  z.end = base + size;
}

// A session's storage for a text of `length` bytes, the start-up's records
// in it: the builtins and the permanent records, as start-up makes them.
// False when the storage cannot be had.
static bool begin_session(size_t length, uint16_t token_size) {
  size_t heap = HEAP_PER_BYTE * length + ZONE_SLACK;
  size_t strings = STRINGS_PER_BYTE * length + ZONE_SLACK;
  size_t control = ZONE_SLACK;
  if (!CheckTokenBuffer)
    CheckTokenBuffer = static_cast<char*>(calloc(MAX_TOKEN_BUFFER + 16, 1));
  SessionStorage = static_cast<char*>(calloc(heap + strings + control, 1));
  if (!SessionStorage || !CheckTokenBuffer) {
    free(SessionStorage);
    SessionStorage = nullptr;
    return false;
  }
  save_globals();
  set_zone(Heap, SessionStorage, heap);
  set_zone(StringZone, SessionStorage + heap, strings);
  set_zone(ControlStack, SessionStorage + heap + strings, control);
  HeapShadowRoom = 0;  // no goal notes: nothing runs
  TokenBuffer = CheckTokenBuffer;
  TokenBufferSize = token_size;
  FormatBuffer = CheckFormatBuffer;
  FormatBufferSize = sizeof CheckFormatBuffer;
  QuietParseErrors = true;
  InComment = false;
  clear_atoms();
  for (int i = 0; i < BuiltinCount; ++i)
    register_builtin(BuiltinTable[i].routine, BuiltinTable[i].name);
  init_records();
  PredicateList = PredicateListLast = nullptr;
  return true;
}

static void end_session() {
  restore_globals();
  free(SessionStorage);
  SessionStorage = nullptr;
}

// Charged bytes in use.
static uint32_t used(const zone& z) {
  return static_cast<uint32_t>((z.top - z.base) / NATIVE_FACTOR);
}

// ---------------------------------------------------------------------------
// The folder's configuration, read as start-up reads quarvel.inf.

struct folder_config {
  uint32_t heap, strings;
  uint16_t token_size;
  bool found;
  std::string inf;  // its path
};

static std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

static std::string join(const std::string& folder, const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  if (folder == ".") return name;
  return folder + (folder.back() == '/' ? "" : "/") + name;
}

static folder_config read_folder_config(const std::string& folder) {
  uint16_t numbers[CONFIG_NUMBERS];
  for (int i = 0; i < 6; ++i)
    numbers[i] = DEFAULT_ZONE_SIZE;
  numbers[6] = numbers[7] = DEFAULT_BUFFER_SIZE;
  folder_config c = {0, 0, 0, false, join(folder, "quarvel.inf")};
  if (FILE* f = fopen(c.inf.c_str(), "r")) {
    c.found = true;
    for (int i = 0; i < CONFIG_NUMBERS; ++i) {
      unsigned long value;
      if (fscanf(f, "%lu", &value) != 1) break;
      if (value <= MAX_CONFIG_NUMBER) numbers[i] = static_cast<uint16_t>(value);
    }
    fclose(f);
  }
  c.heap = numbers[0];
  c.strings = numbers[1];
  c.token_size = numbers[6] < MIN_BUFFER_SIZE ? MIN_BUFFER_SIZE : numbers[6];
  return c;
}

// ---------------------------------------------------------------------------
// Files.

static void index_lines(check_file& f) {
  f.line_starts.assign(1, 0);
  for (size_t i = 0; i < f.text.size(); ++i)
    if (f.text[i] == '\n')
      f.line_starts.push_back(static_cast<uint32_t>(i + 1));
}

std::string check_key(const std::string& path) {
  if (char* real = realpath(path.c_str(), nullptr)) {
    std::string key = real;
    free(real);
    return key;
  }
  std::string absolute = path;
  if (path.empty() || path[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) absolute = join(cwd, path);
  }
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= absolute.size()) {
    size_t slash = absolute.find('/', at);
    if (slash == std::string::npos) slash = absolute.size();
    std::string part = absolute.substr(at, slash - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  std::string key;
  for (const std::string& part : parts)
    key += "/" + part;
  return key.empty() ? "/" : key;
}

// Reads a regular file whole (a device or a pipe might never end, or never
// open).
static bool read_whole_file(const std::string& path, std::string* text) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  FILE* f = open_text_file(path.c_str());
  if (!f) return false;
  text->clear();
  char block[65536];
  size_t n;
  while ((n = fread(block, 1, sizeof block, f)) > 0) {
    text->append(block, n);
    if (text->size() > MAX_CHECKED_TEXT) break;
  }
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

static check_file& file_at(check_run& run, int index) {
  return run.files[static_cast<size_t>(index)];
}
static const check_file& file_at(const check_run& run, int index) {
  return run.files[static_cast<size_t>(index)];
}

static int find_file(const check_run& run, const std::string& key) {
  for (size_t i = 0; i < run.files.size(); ++i)
    if (run.files[i].key == key) return static_cast<int>(i);
  return -1;
}

bool check_add_file(check_run& run, const std::string& path, bool reported) {
  std::string key = check_key(path);
  int known = find_file(run, key);
  if (known >= 0) {
    file_at(run, known).reported = file_at(run, known).reported || reported;
    return true;
  }
  check_file f = {path, key, "", {}, reported, false};
  bool found = false;
  for (const check_file& g : run.given) {
    if (g.key == key) {
      f.text = g.text;
      found = true;
    }
  }
  if (!found && !read_whole_file(path, &f.text)) return false;
  index_lines(f);
  run.files.push_back(std::move(f));
  return true;
}

void check_position(const check_file& f, uint32_t offset, int* line,
                    int* column) {
  size_t lo = 0, hi = f.line_starts.size();
  while (hi - lo > 1) {
    size_t mid = (lo + hi) / 2;
    if (f.line_starts[mid] <= offset)
      lo = mid;
    else
      hi = mid;
  }
  *line = static_cast<int>(lo) + 1;
  *column = static_cast<int>(offset - f.line_starts[lo]) + 1;
}

// ---------------------------------------------------------------------------
// Reading a file: state of the file being read.

struct token {
  int16_t code;
  uint32_t offset;
  uint32_t length;
};

struct reading {
  check_run* run;
  int file;
  bool record;  // first reading: definitions, calls and problems recorded
  const std::string* text;
  std::vector<std::pair<uint32_t, uint32_t>> comments;
  uint32_t limit;  // the text the scanner is given: up to an open comment
  std::vector<token> tokens;  // of the clause being read
  // The clause's nodes in the order of their tokens: node, token index.
  std::vector<std::pair<const node*, uint32_t>> located;
  std::vector<std::pair<const node*, uint32_t>> by_node;  // sorted by node
  uint32_t clause_start;
  int clause_indent;
  // The clause read before, when it was a fact: where it lies, the line
  // it ends on, and its singleton variables.
  uint32_t fact_start, fact_end;
  int fact_end_line;  // 0 when it was no fact
  std::vector<std::string> fact_singletons;
  struct session_figures* figures;
};

// Charged bytes a session's clauses take, counted as consult stores them:
// the heap is given back after each clause (only its charge is kept), the
// string zone holds the atoms and the reader's nodes and text.
struct session_figures {
  const folder_config* config;
  uint32_t heap;     // charged pairs of the clauses stored
  uint32_t records;  // clause records and predicate entries
  bool stored;       // the clause just read is stored
  bool heap_reported;
  bool strings_reported;
};

static void report(reading& r, uint32_t offset, uint32_t length,
                   check_severity severity, const std::string& text) {
  if (!r.record) return;
  if (length == 0) length = 1;
  r.run->diagnostics.push_back({r.file, offset, length, severity, text});
}

static void report_at(reading& r, const token& t, check_severity severity,
                      const std::string& text) {
  report(r, t.offset, t.length, severity, text);
}

// The offset the scanner of stream s delivers next: what the stream has
// read, less what is given back (the end of input given back is no byte).
static uint32_t stream_offset(pr_stream* s) {
  long at = ftell(s->file);
  for (int i = 0; i < s->backs; ++i)
    if (s->back[i] >= 0) --at;
  return at < 0 ? 0 : static_cast<uint32_t>(at);
}

static bool open_text_stream(pr_stream* s, const char* text, size_t length) {
  s->file = fmemopen(const_cast<char*>(text), length, "r");
  s->backs = 0;
  s->ended = false;
  s->last_given = false;
  return s->file != nullptr;
}

// The comments of a text as the scanner removes them, each [open, close)
// from its "/*" to after its "*/" (or to npos for one still open at the
// end): what raw_char does, over the bytes. A "*" takes the character after
// it along; after "**" a line end leaves the star in force, so "**", a line
// end and "/" close a comment.
static std::vector<std::pair<uint32_t, uint32_t>> find_comments(
    const std::string& text) {
  std::vector<std::pair<uint32_t, uint32_t>> comments;
  size_t n = text.size();
  bool open = false;
  char prev = ' ';
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (!open) {
      if (c == '/' && i + 1 < n && text[i + 1] == '*') {
        open = true;
        comments.push_back({static_cast<uint32_t>(i), UINT32_MAX});
        ++i;
      }
      continue;
    }
    bool closes = false;
    if (prev == '*' && c == '/') {
      closes = true;
      prev = ' ';
    } else if (c == '*' && i + 1 < n) {
      char d = text[++i];
      closes = d == '/';
      prev = d;
    } else if (c != '\n' && c != '\r') {
      prev = c;
    }
    if (closes) {
      open = false;
      comments.back().second = static_cast<uint32_t>(i + 1);
    }
  }
  return comments;
}

// Whether offset lies inside one of the comments.
static bool in_comment(
    const std::vector<std::pair<uint32_t, uint32_t>>& comments,
    uint32_t offset) {
  auto after =
      std::upper_bound(comments.begin(), comments.end(), offset,
                       [](uint32_t at, const std::pair<uint32_t, uint32_t>& c) {
                         return at < c.first;
                       });
  return after != comments.begin() && offset < (after - 1)->second;
}

// The end of the comment that offset lies inside, or offset itself.
static uint32_t comment_end(const reading& r, uint32_t offset) {
  for (const auto& [open, close] : r.comments)
    if (open < offset && offset < close) return close;
  return offset;
}

// The tokens of text[from, to) that the clause read was made of, read
// again by the scanner from a stream of their own, each with its offset
// and length. A clause can end inside a comment, where a line end the
// comment delivers ends its last token: the second reading goes on to the
// comment's end, and the scanner's comment state is put back after it.
static void scan_tokens(reading& r, uint32_t from, uint32_t to) {
  r.tokens.clear();
  static pr_stream part;
  uint32_t upto = std::min(comment_end(r, to), r.limit);
  if (to <= from ||
      !open_text_stream(&part, r.text->data() + from, upto - from))
    return;
  pr_stream* whole = CurrentInput;
  bool in_comment_before = InComment;
  int comment_prev_before = CommentPrev;
  int16_t line_before = LineNumber;
  InComment = false;
  CurrentInput = &part;
  for (;;) {
    skip_blanks();
    uint32_t start = stream_offset(&part);
    if (from + start >= to) break;
    int16_t code = next_token();
    if (code == TOKEN_END) break;
    uint32_t end = stream_offset(&part);
    r.tokens.push_back({code, from + start, end > start ? end - start : 1});
  }
  fclose(part.file);
  part.file = nullptr;
  CurrentInput = whole;
  InComment = in_comment_before;
  CommentPrev = comment_prev_before;
  LineNumber = line_before;
}

static int indent_at(const std::string& text, uint32_t offset) {
  uint32_t line = offset;
  while (line > 0 && text[line - 1] != '\n')
    --line;
  return static_cast<int>(offset - line);
}

// Where reading takes up after a fault at `offset`: the next line whose
// first character that is not a blank stands no further right than the
// failed clause began, outside comments; the end of the text when none is.
static uint32_t resume_offset(const reading& r, uint32_t offset) {
  const std::string& text = *r.text;
  size_t at = text.find('\n', offset);
  while (at != std::string::npos && at < r.limit) {
    size_t first = at + 1;
    while (first < r.limit && is_white(static_cast<unsigned char>(text[first])))
      if (text[first++] == '\n') at = first - 1;
    if (first < r.limit &&
        static_cast<int>(first - at - 1) <= r.clause_indent &&
        !in_comment(r.comments, static_cast<uint32_t>(first)))
      return static_cast<uint32_t>(first);
    at = text.find('\n', first);
  }
  return r.limit;
}

// ---------------------------------------------------------------------------
// Parse errors, at the place where the fault began.

// The innermost list still open after the clause's tokens, or null.
static const token* open_list(const reading& r) {
  std::vector<const token*> open;
  for (const token& t : r.tokens) {
    if (t.code == '(') open.push_back(&t);
    if (t.code == ')' && !open.empty()) open.pop_back();
  }
  return open.empty() ? nullptr : open.back();
}

// The string token that runs to the end of the text without its closing
// quote, or null: after its opening quote an even number of quotes (each
// doubled one two, the closing one missing) up to the end.
static const token* open_string(const reading& r) {
  if (r.tokens.empty()) return nullptr;
  const token& t = r.tokens.back();
  if (t.code != TOKEN_STRING || t.offset + t.length < r.limit) return nullptr;
  const std::string& text = *r.text;
  int quotes = 0;
  for (uint32_t i = t.offset + 1; i < r.limit; ++i)
    if (text[i] == '"' && !in_comment(r.comments, i)) ++quotes;
  return quotes % 2 == 0 ? &t : nullptr;
}

static std::string token_text(const reading& r, const token& t) {
  return r.text->substr(t.offset, t.length);
}

// The first "(" nested deeper than the parser takes.
static const token* too_deep(const reading& r) {
  int depth = 0;
  for (const token& t : r.tokens) {
    if (t.code == '(' && ++depth > MAX_PARSE_DEPTH) return &t;
    if (t.code == ')') --depth;
  }
  return nullptr;
}

static std::string symbol_fault(const reading& r, const token& t) {
  if (t.code == ')') return "unexpected ): no list is open here";
  if (t.code == '|') return "unexpected |: a term must stand here";
  if (t.code == TOKEN_BAD) {
    unsigned char c = static_cast<unsigned char>((*r.text)[t.offset]);
    if (CharClass[c] == CC_ILLEGAL)
      return "illegal character (code " + std::to_string(c) + ")";
    return "bad number " + token_text(r, t) + ": more than one point";
  }
  return "unexpected " + token_text(r, t) + ": a term must stand here";
}

// The parse of the clause at [start, end) failed: the problem, at its
// place. The reader's own message decides what it is.
static void report_parse_fault(reading& r) {
  const char* message = LastParseError;
  if (r.tokens.empty()) return;
  const token& last = r.tokens.back();
  if (!message || strcmp(message, "EOF in expression") == 0) {
    if (const token* s = open_string(r)) {
      report_at(r, *s, CHECK_ERROR,
                "unclosed string: this \" has no closing quote");
    } else if (const token* open = open_list(r)) {
      report_at(r, *open, CHECK_ERROR,
                "unclosed list: this ( is still open at the end of the file");
    } else {
      report_at(r, last, CHECK_ERROR, "unexpected end of the file");
    }
  } else if (strcmp(message, "unexpected symbol") == 0) {
    report_at(r, last, CHECK_ERROR, symbol_fault(r, last));
  } else if (strcmp(message, "bad integer") == 0) {
    report_at(r, last, CHECK_ERROR,
              "bad integer: a sign must be followed by a digit");
  } else if (strcmp(message, " ) expected") == 0) {
    report_at(
        r, last, CHECK_ERROR,
        "expected ) after the tail of the list, not " + token_text(r, last));
  } else if (strcmp(message, "too many vars") == 0) {
    report_at(r, last, CHECK_ERROR,
              "too many variables: a clause holds at most " +
                  std::to_string(MAX_CLAUSE_VARS));
  } else if (strcmp(message, "too deeply nested") == 0) {
    const token* deep = too_deep(r);
    report_at(r, deep ? *deep : last, CHECK_ERROR,
              "lists nested deeper than " + std::to_string(MAX_PARSE_DEPTH) +
                  " levels");
  } else {  // the variable names' room
    report_at(r, last, CHECK_ERROR,
              std::string(message) + " (" +
                  std::to_string(VAR_NAME_TEXT_SIZE - 1) +
                  " bytes at most in one clause)");
  }
}

// ---------------------------------------------------------------------------
// The clause read: its nodes matched with their tokens.

// Walks the term and the tokens together, as the parser read them: a
// list's "(" then its elements, a "|" and its tail, and its ")"; "()" is
// one term of two tokens. Over an explicit stack, as deep as the parser
// goes. False when they do not agree (which the reader rules out).
static bool locate_nodes(reading& r, const node* root) {
  struct open_list_walk {
    const node* cell;  // the list's current PAIR node
  };
  static open_list_walk stack[MAX_PARSE_DEPTH + 1];
  int depth = 0;
  uint32_t i = 0;
  const node* n = root;
  r.located.clear();
  for (;;) {
    if (i >= r.tokens.size()) return false;
    r.located.push_back({n, i});
    if (r.tokens[i].code == '(' && n->type == PAIR) {
      if (depth > MAX_PARSE_DEPTH) return false;
      stack[depth++] = {n};
      ++i;
      n = &n->value.list->head;
      continue;
    }
    i += r.tokens[i].code == '(' ? 2 : 1;  // "()" or a leaf
    // The term is done: on along the open lists, closing those that end.
    for (;;) {
      if (depth == 0) return i == r.tokens.size();
      if (i >= r.tokens.size()) return false;
      open_list_walk& top = stack[depth - 1];
      int16_t code = r.tokens[i].code;
      if (code == ')') {
        ++i;
        --depth;
        continue;
      }
      if (!top.cell) return false;  // after the tail only ")" comes
      const node* tail = &top.cell->value.list->tail;
      if (code == '|') {
        ++i;
        n = tail;
        top.cell = nullptr;
        break;
      }
      if (tail->type != PAIR) return false;
      top.cell = tail;
      n = &tail->value.list->head;
      break;
    }
  }
}

static const token* token_of(const reading& r, const node* n) {
  auto at = std::lower_bound(
      r.by_node.begin(), r.by_node.end(), n,
      [](const std::pair<const node*, uint32_t>& e, const node* key) {
        return std::less<const node*>()(e.first, key);
      });
  if (at == r.by_node.end() || at->first != n) return nullptr;
  return &r.tokens[at->second];
}

// The elements of a list, in order; false when it has an open tail.
static bool list_elements(const node* list, std::vector<const node*>* out) {
  out->clear();
  while (list->type == PAIR) {
    out->push_back(&list->value.list->head);
    list = &list->value.list->tail;
  }
  return is_nil(list);
}

// ---------------------------------------------------------------------------
// What a clause says.

static std::string args_text(int fewest, int most) {
  std::string text = std::to_string(fewest);
  if (most != fewest) text += most == fewest + 1 ? " or " : " to ";
  if (most != fewest) text += std::to_string(most);
  return text + (most == 1 && fewest == 1 ? " argument" : " arguments");
}

bool check_builtin_args(const char* name, int* fewest, int* most) {
  for (int i = 0; i < BuiltinCount; ++i) {
    if (strcmp(BuiltinTable[i].name, name) == 0) {
      *fewest = BuiltinTable[i].min_args;
      *most = BuiltinTable[i].max_args;
      return true;
    }
  }
  return false;
}

static void check_arity(reading& r, const token& at, const char* name,
                        int args) {
  int fewest, most;
  if (args < 0 || !check_builtin_args(name, &fewest, &most)) return;
  std::string takes = std::string(name) + " takes " + args_text(fewest, most) +
                      ", not " + std::to_string(args);
  if (args < fewest)
    report_at(r, at, CHECK_ERROR, takes);
  else if (args > most)
    report_at(r, at, CHECK_WARNING, takes + ": the others are ignored");
}

// The predicate a term handed to an assert builtin would get a clause
// for, or null: a list opening with an atom, or with a head that does.
static const atom_entry* asserted_predicate(const node* term) {
  if (term->type != PAIR) return nullptr;
  const node* first = &term->value.list->head;
  if (first->type == PAIR) first = &first->value.list->head;
  return first->type == ATOM ? first->value.atom : nullptr;
}

// A clause some goal asserts defines its predicate, unless that is a
// builtin, which an assert cannot give clauses either.
static void note_assert(reading& r, const node* term, const atom_entry* p) {
  if (!is_builtin_atom(p)) {
    if (r.record) r.run->asserted.push_back(p->name);
    return;
  }
  if (const token* at = token_of(r, term))
    report_at(r, *at, CHECK_ERROR,
              std::string("asserting a clause for the builtin ") + p->name +
                  " ends the session (redefining builtin)");
}

static bool is_assert(const char* name) {
  return strcmp(name, "asserta") == 0 || strcmp(name, "assertz") == 0 ||
         strcmp(name, "temp_asserta") == 0 || strcmp(name, "temp_assertz") == 0;
}

// A goal's literal consult: the file it names is read too, relative to
// the folder of the file that names it.
static void note_consult(reading& r, const std::vector<const node*>& args) {
  if (args.size() != 1) return;
  const node* file = args[0];
  const char* name = nullptr;
  if (file->type == STRING) name = file->value.string;
  if (file->type == ATOM && file->value.atom != NilAtom)
    name = file->value.atom->name;
  if (!name || !*name) return;
  check_run& run = *r.run;
  std::string path = join(folder_of(file_at(run, r.file).name), name);
  bool reported = file_at(run, r.file).reported;
  if (!check_add_file(run, path, reported)) {
    const token* at = token_of(r, file);
    if (at)
      report_at(r, *at, CHECK_ERROR,
                "cannot read the consulted file " + path + " (Can't load)");
  }
}

static void check_goal(reading& r, const node* goal) {
  const token* at = token_of(r, goal);
  if (!at) return;
  if (goal->type == VAR) return;  // called as its value is
  if (goal->type == ATOM) {
    const char* name = goal->value.atom->name;
    if (r.record)
      r.run->calls.push_back({name, r.file, at->offset, at->length, 0});
    if (is_builtin_atom(goal->value.atom)) check_arity(r, *at, name, 0);
    return;
  }
  if (goal->type != PAIR) {
    report_at(r, *at, CHECK_ERROR,
              "not a goal: a goal is an atom or a list that begins with one");
    return;
  }
  const node* functor = &goal->value.list->head;
  if (functor->type == VAR) return;
  const token* name_at = token_of(r, functor);
  if (functor->type != ATOM || !name_at) {
    report_at(r, name_at ? *name_at : *at, CHECK_ERROR,
              "a goal must begin with a predicate name (Predicate not atom)");
    return;
  }
  std::vector<const node*> args;
  bool closed = list_elements(&goal->value.list->tail, &args);
  int count = closed ? static_cast<int>(args.size()) : -1;
  const atom_entry* atom = functor->value.atom;
  if (r.record)
    r.run->calls.push_back(
        {atom->name, r.file, name_at->offset, name_at->length, count});
  if (!is_builtin_atom(atom)) return;
  check_arity(r, *name_at, atom->name, count);
  if (is_assert(atom->name) && !args.empty())
    if (const atom_entry* p = asserted_predicate(args[0]))
      note_assert(r, args[0], p);
  if (strcmp(atom->name, "consult") == 0 && r.record) note_consult(r, args);
}

// Variables named once in the clause, "_" and names beginning with it
// aside.
static std::vector<std::string> check_singletons(reading& r) {
  std::vector<std::string> singletons;
  std::vector<int> seen(static_cast<size_t>(VarCount), 0);
  for (const auto& [n, index] : r.located)
    if (n->type == VAR && var_number(n) < VarCount)
      ++seen[static_cast<size_t>(var_number(n))];
  for (const auto& [n, index] : r.located) {
    if (n->type != VAR || var_number(n) >= VarCount) continue;
    const char* name = VarNames[var_number(n)];
    if (seen[static_cast<size_t>(var_number(n))] != 1 || name[0] == '_')
      continue;
    report_at(r, r.tokens[index], CHECK_WARNING,
              std::string("singleton variable ") + name +
                  ": it occurs once in the clause (write _" + name +
                  " if that is meant)");
    singletons.push_back(name);
  }
  return singletons;
}

static int line_of(const reading& r, uint32_t offset) {
  int line, column;
  check_position(file_at(*r.run, r.file), offset, &line, &column);
  return line;
}

// Two facts on one line that share a variable named once in each, as in
// (bright X) (colour X): most likely a rule whose outer parentheses were
// lost, which consult stores as two facts that hold for anything.
static void check_fact_pair(reading& r, const node* root,
                            const std::vector<std::string>& singletons) {
  bool fact = root->value.list->head.type == ATOM;
  uint32_t end = r.tokens.back().offset + r.tokens.back().length;
  std::string shared;
  for (const std::string& name : singletons)
    for (const std::string& before : r.fact_singletons)
      if (name == before) shared = name;
  if (fact && !shared.empty() &&
      r.fact_end_line == line_of(r, r.clause_start)) {
    std::string rule =
        "(" + r.text->substr(r.fact_start, r.fact_end - r.fact_start) + " " +
        r.text->substr(r.clause_start, end - r.clause_start) + ")";
    report(r, r.clause_start, 1, CHECK_WARNING,
           "two facts on one line, each with its own " + shared +
               ": a rule is written as one list, " + rule);
  }
  r.fact_end_line = fact ? line_of(r, end) : 0;
  r.fact_singletons = fact ? singletons : std::vector<std::string>();
  r.fact_start = r.clause_start;
  r.fact_end = end;
}

// The head and body of a clause, as consult divides it; false, after the
// report, for a clause consult refuses.
static bool divide_clause(reading& r, const node* root, const node** head,
                          const node** body) {
  const node* first = &root->value.list->head;
  const token* at = token_of(r, first);
  if (first->type == ATOM) {
    *head = root;
    *body = nullptr;
  } else if (first->type == PAIR) {
    *head = first;
    *body = &root->value.list->tail;
    if (!is_nil(*body) && (*body)->type != PAIR) {
      report_at(r, *token_of(r, *body), CHECK_ERROR,
                "the goals of a rule must be a list (consult stops here: The "
                "tail is not a list)");
      return false;
    }
  } else {
    *head = nullptr;
  }
  if (!*head || (*head)->value.list->head.type != ATOM) {
    report_at(r, *at, CHECK_ERROR,
              "a clause must begin with an atom or with a head list that "
              "does (consult stops here: Predicate not atom!)");
    return false;
  }
  return true;
}

// What consult adds for the clause beside what the reader took: its
// clause record, and a predicate entry for a predicate's first clause.
static void note_charges(reading& r, const atom_entry* predicate) {
  r.figures->stored = true;
  r.figures->records += charged(CLAUSE_SIZE);
  if (!predicate->listed) r.figures->records += charged(PREDICATE_ENTRY_SIZE);
}

static void check_clause(reading& r, const node* root) {
  check_fact_pair(r, root, check_singletons(r));
  const node *head, *body;
  if (!divide_clause(r, root, &head, &body)) return;
  const node* name = &head->value.list->head;
  atom_entry* predicate = name->value.atom;
  const token* at = token_of(r, name);
  if (is_builtin_atom(predicate)) {
    report_at(r, *at, CHECK_ERROR,
              std::string("clause for the builtin ") + predicate->name +
                  ": consulting it ends the session (redefining builtin)");
  } else if (r.record) {
    std::vector<const node*> args;
    bool closed = list_elements(&head->value.list->tail, &args);
    r.run->definitions.push_back({predicate->name, r.file, r.clause_start,
                                  at->offset, at->length,
                                  closed ? static_cast<int>(args.size()) : -1});
  }
  std::vector<const node*> goals;
  if (body) list_elements(body, &goals);
  for (const node* goal : goals)
    check_goal(r, goal);
  if (!is_builtin_atom(predicate)) note_charges(r, predicate);
  predicate->listed = true;
}

// ---------------------------------------------------------------------------
// Reading a whole file.

static uint32_t strings_used(const session_figures& f) {
  return used(StringZone) + f.records;
}

static std::string zone_origin(const folder_config& c) {
  return c.found ? "set by " + c.inf : "the default size";
}

static std::string overflow_text(const char* zone_name, uint32_t need,
                                 uint32_t size, const folder_config& c) {
  return std::string("the ") + zone_name + " overflows: start-up and the " +
         "clauses up to here take " + std::to_string(need) + " of its " +
         std::to_string(size) + " bytes (" + zone_origin(c) +
         "); consulting the file ends the session";
}

// After a clause is stored: the first clause at which a zone is full.
static void check_fit(reading& r, uint32_t at, uint32_t length) {
  session_figures& f = *r.figures;
  const folder_config& c = *f.config;
  if (!f.heap_reported && f.heap >= c.heap) {
    report(r, at, length, CHECK_ERROR,
           overflow_text("heap", f.heap, c.heap, c));
    f.heap_reported = true;
  }
  if (!f.strings_reported && strings_used(f) >= c.strings) {
    report(r, at, length, CHECK_ERROR,
           overflow_text("string zone", strings_used(f), c.strings, c));
    f.strings_reported = true;
  }
}

// Takes the stream to offset `at`, which lies outside comments, nothing
// given back.
static void seek_stream(pr_stream* s, uint32_t at) {
  fseek(s->file, static_cast<long>(at), SEEK_SET);
  s->backs = 0;
  s->ended = false;
  InComment = false;
}

// A clause that did not parse: the report, and the place to go on from.
// False when nothing is left to read.
static bool after_fault(reading& r, pr_stream* s, uint32_t end) {
  report_parse_fault(r);
  uint32_t from = r.tokens.empty() ? end : r.tokens.back().offset;
  const char* message = LastParseError;
  if (!message || strcmp(message, "EOF in expression") == 0)
    if (const token* open = open_list(r)) from = open->offset;
  uint32_t resume = resume_offset(r, from);
  if (resume >= r.limit) return false;
  seek_stream(s, resume);
  return true;
}

// Reads and checks one clause at the stream's place. False at the end of
// the text.
static bool read_one(reading& r, pr_stream* s) {
  skip_blanks();
  r.clause_start = stream_offset(s);
  r.clause_indent = indent_at(*r.text, r.clause_start);
  char* heap_mark = Heap.top;
  LastParseError = nullptr;
  reset_var_table();
  NODEPTR root = alloc_node(HEAP_ZONE);
  bool parsed = parse_term(false, HEAP_ZONE, root);
  uint32_t end = stream_offset(s);
  if (!parsed && !LastParseError && end >= r.limit && r.clause_start >= r.limit)
    return false;
  scan_tokens(r, r.clause_start, end);
  if (!parsed) {
    Heap.top = heap_mark;
    r.fact_end_line = 0;
    return after_fault(r, s, end);
  }
  r.figures->stored = false;
  if (root->type != PAIR) {
    r.fact_end_line = 0;
    report(r, r.clause_start, end - r.clause_start, CHECK_ERROR,
           "expected a list: a clause is a list in parentheses (consult "
           "stops here)");
  } else if (locate_nodes(r, root)) {
    r.by_node = r.located;
    std::sort(r.by_node.begin(), r.by_node.end(),
              [](const auto& a, const auto& b) {
                return std::less<const node*>()(a.first, b.first);
              });
    check_clause(r, root);
  }
  if (r.figures->stored) {
    r.figures->heap +=
        static_cast<uint32_t>((Heap.top - heap_mark) / NATIVE_FACTOR);
    check_fit(r, r.clause_start, 1);
  }
  Heap.top = heap_mark;  // only the charge is kept
  return true;
}

static void read_file(check_run& run, int index, session_figures& figures,
                      bool record) {
  reading r = {};
  r.run = &run;
  r.file = index;
  r.record = record;
  r.figures = &figures;
  std::string text = file_at(run, index).text;  // files may be added meanwhile
  r.text = &text;
  r.comments = find_comments(text);
  bool unclosed = !r.comments.empty() && r.comments.back().second == UINT32_MAX;
  r.limit =
      unclosed ? r.comments.back().first : static_cast<uint32_t>(text.size());
  if (unclosed)
    report(r, r.limit, 2, CHECK_ERROR,
           "unclosed comment: this /* has no */ (the interpreter ends with "
           "End of file in comment)");
  static pr_stream s;
  if (r.limit > 0 && open_text_stream(&s, text.data(), r.limit)) {
    CurrentInput = &s;
    LineNumber = 0;
    while (read_one(r, &s)) {
    }
    fclose(s.file);
    s.file = nullptr;
  }
  file_at(run, index).read = true;
}

static bool is_start_file(const std::string& key) {
  size_t slash = key.rfind('/');
  return key.compare(slash == std::string::npos ? 0 : slash + 1,
                     std::string::npos, "quarvel.ini") == 0;
}

// What the session holds before the file: start-up, then the folder's
// quarvel.ini (ini, or -1). A zone already full then is reported at the
// file's start, and not again.
static void read_start_up(reading& r, int ini, session_figures& figures) {
  const folder_config& config = *figures.config;
  check_run& run = *r.run;
  std::string origin = " (" + zone_origin(config) + ")";
  if (strings_used(figures) >= config.strings) {
    report(r, 0, 1, CHECK_ERROR,
           "the string zone overflows at start-up, before any file is read" +
               origin);
    figures.heap_reported = figures.strings_reported = true;
    return;
  }
  if (ini < 0) return;
  figures.heap_reported = figures.strings_reported = true;
  read_file(run, ini, figures, !file_at(run, ini).read);
  bool full =
      figures.heap >= config.heap || strings_used(figures) >= config.strings;
  if (full)
    report(r, 0, 1, CHECK_ERROR,
           "the zones overflow while quarvel.ini is consulted, before this "
           "file" +
               origin);
  figures.heap_reported = figures.strings_reported = full;
}

// One file in a session of its own: start-up, its folder's quarvel.ini
// (context, unless it is the file), then the file.
static void check_one_file(check_run& run, int index) {
  std::string folder = folder_of(file_at(run, index).name);
  folder_config config = read_folder_config(folder);
  int ini = -1;
  if (!is_start_file(file_at(run, index).key) &&
      check_add_file(run, join(folder, "quarvel.ini"), false))
    ini = find_file(run, check_key(join(folder, "quarvel.ini")));
  size_t length = file_at(run, index).text.size();
  if (ini >= 0) length += file_at(run, ini).text.size();
  reading r = {};
  r.run = &run;
  r.file = index;
  r.record = !file_at(run, index).read;
  if (length > MAX_CHECKED_TEXT || !begin_session(length, config.token_size)) {
    report(r, 0, 1, CHECK_ERROR,
           "too large to check: more than " +
               std::to_string(MAX_CHECKED_TEXT >> 20) +
               " MiB, far beyond what the zones hold");
    file_at(run, index).read = true;
    return;
  }
  session_figures figures = {&config, 0, 0, false, false, false};
  read_start_up(r, ini, figures);
  read_file(run, index, figures, !file_at(run, index).read);
  end_session();
}

// ---------------------------------------------------------------------------
// The calls nothing defines.

static int distance(const std::string& a, const std::string& b) {
  std::vector<int> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j)
    row[j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      int above = row[j];
      int change = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
      row[j] = std::min(std::min(row[j - 1] + 1, above + 1), change);
      diagonal = above;
    }
  }
  return row[b.size()];
}

static bool is_defined(const check_run& run, const std::string& name) {
  for (const check_definition& d : run.definitions)
    if (d.name == name) return true;
  for (const std::string& a : run.asserted)
    if (a == name) return true;
  int fewest, most;
  return check_builtin_args(name.c_str(), &fewest, &most);
}

// The defined name or builtin nearest to `name`, or "" when none is near.
static std::string nearest_name(const check_run& run, const std::string& name) {
  std::string best;
  int best_distance = SUGGEST_DISTANCE + 1;
  auto consider = [&](const std::string& candidate) {
    int d = distance(name, candidate);
    if (d < best_distance && d < static_cast<int>(name.size())) {
      best = candidate;
      best_distance = d;
    }
  };
  for (const check_definition& d : run.definitions)
    consider(d.name);
  for (const std::string& a : run.asserted)
    consider(a);
  for (int i = 0; i < BuiltinCount; ++i)
    consider(BuiltinTable[i].name);
  return best;
}

// A call of a predicate whose clauses all take another number of
// arguments, which fails without a word; the counts its clauses take, or
// "" when one fits (or the predicate is asserted, or has an open head).
static std::string other_counts(const check_run& run, const check_call& c) {
  if (c.args < 0) return "";
  for (const std::string& a : run.asserted)
    if (a == c.name) return "";
  std::vector<int> counts;
  for (const check_definition& d : run.definitions) {
    if (d.name != c.name) continue;
    if (d.args < 0 || d.args == c.args) return "";
    if (std::find(counts.begin(), counts.end(), d.args) == counts.end())
      counts.push_back(d.args);
  }
  std::sort(counts.begin(), counts.end());
  std::string text;
  for (size_t i = 0; i < counts.size(); ++i)
    text += (i == 0                   ? ""
             : i + 1 == counts.size() ? " or "
                                      : ", ") +
            std::to_string(counts[i]);
  return text;
}

static void check_call_counts(check_run& run, const check_call& c) {
  std::string counts = other_counts(run, c);
  if (counts.empty()) return;
  run.diagnostics.push_back(
      {c.file, c.offset, c.length, CHECK_WARNING,
       "no clause of " + c.name + " takes " + std::to_string(c.args) +
           (c.args == 1 ? " argument" : " arguments") + " (its clauses take " +
           counts + "): the goal fails"});
}

static void check_calls(check_run& run) {
  for (const check_call& c : run.calls) {
    if (!file_at(run, c.file).reported) continue;
    int fewest, most;
    if (!check_builtin_args(c.name.c_str(), &fewest, &most))
      check_call_counts(run, c);
    if (is_defined(run, c.name)) continue;
    std::string text = "undefined predicate " + c.name;
    std::string near = nearest_name(run, c.name);
    if (!near.empty())
      text += " (did you mean " + near + "?)";
    else
      text += ": no checked file defines or asserts it";
    run.diagnostics.push_back({c.file, c.offset, c.length, CHECK_ERROR, text});
  }
}

void check_program(check_run& run) {
  for (size_t i = 0; i < run.files.size(); ++i)
    if (!run.files[i].read) check_one_file(run, static_cast<int>(i));
  check_calls(run);
  std::vector<check_diagnostic> kept;
  for (check_diagnostic& d : run.diagnostics)
    if (file_at(run, d.file).reported) kept.push_back(std::move(d));
  std::stable_sort(kept.begin(), kept.end(),
                   [](const check_diagnostic& a, const check_diagnostic& b) {
                     if (a.file != b.file) return a.file < b.file;
                     return a.offset < b.offset;
                   });
  run.diagnostics = std::move(kept);
  run.errors = run.warnings = 0;
  for (const check_diagnostic& d : run.diagnostics)
    ++(d.severity == CHECK_ERROR ? run.errors : run.warnings);
}

std::string check_format(const check_run& run, const check_diagnostic& d) {
  const check_file& f = file_at(run, d.file);
  int line, column;
  check_position(f, d.offset, &line, &column);
  return f.name + ":" + std::to_string(line) + ":" + std::to_string(column) +
         (d.severity == CHECK_ERROR ? ": error: " : ": warning: ") + d.text;
}

int check_main(int count, char** paths) {
  if (count == 0) {
    fputs("quarvel: --check needs the names of the files to check\n", stderr);
    return 2;
  }
  check_run run = {};
  int status = 0;
  for (int i = 0; i < count; ++i) {
    errno = 0;
    if (!check_add_file(run, paths[i], true)) {
      struct stat st;
      bool exists = stat(paths[i], &st) == 0;
      fprintf(stderr, "quarvel: cannot read %s: %s\n", paths[i],
              exists && !S_ISREG(st.st_mode)
                  ? "not a regular file"
                  : strerror(errno ? errno : ENOENT));
      status = 2;
    }
  }
  check_program(run);
  for (const check_diagnostic& d : run.diagnostics)
    printf("%s\n", check_format(run, d).c_str());
  if (fflush(stdout) != 0 || ferror(stdout)) return 2;
  if (status == 0 && run.errors > 0) status = 1;
  return status;
}

extern "C" PR_EXPORT int quarvel_check_text(const char* name, const char* text,
                                            int length, char* out,
                                            int out_size) {
  if (!name || !text || length < 0 || (!out && out_size > 0) || out_size < 0)
    return -1;
  check_run run = {};
  check_file given = {name,
                      check_key(name),
                      std::string(text, static_cast<size_t>(length)),
                      {},
                      true,
                      false};
  run.given.push_back(given);
  check_add_file(run, name, true);
  check_program(run);
  std::string whole;
  size_t fits = 0;
  for (const check_diagnostic& d : run.diagnostics) {
    whole += check_format(run, d) + "\n";
    if (whole.size() < static_cast<size_t>(out_size)) fits = whole.size();
  }
  if (out_size > 0) {
    memcpy(out, whole.data(), fits);
    out[fits] = '\0';
  }
  return static_cast<int>(std::min(whole.size(), size_t{INT_MAX}));
}
