// prconsult: consult, clause records and the predicate list.
#include "database/prconsult.h"

#include <cstring>

#include "core/pralloc.h"
#include "core/pratom.h"
#include "database/prcopy.h"
#include "database/prindex.h"
#include "host/prconsole.h"
#include "host/prerror.h"
#include "printer/prprint.h"
#include "reader/prparse.h"

char ConsultFileName[CONSULT_NAME_SIZE];

// The names clauses were consulted by; a clause's note holds its name's
// index plus one (0: none), its line, and its head, which tells a note of
// this clause from one an earlier record at the same place left (a
// consulted clause is never given back, but nothing else clears a note).
// The notes are a block as large as the string zone's storage, made at the
// first note, in which the clause record at offset k keeps its note at
// offset k (the zone's own shadow holds the index there).
static char OriginFiles[MAX_ORIGIN_FILES][CONSULT_NAME_SIZE];
static int OriginFileCount;
struct origin_note {
  int32_t file;
  int32_t line;
  const node* head;
};
static_assert(sizeof(origin_note) <= native_size(CLAUSE_SIZE));
static char* OriginNotes;

// The note of a clause of the string zone (the block made for the first
// note); null for any other clause, or before any note.
static origin_note* origin_note_of(const clause_record* c, bool make) {
  uintptr_t offset = reinterpret_cast<uintptr_t>(c) -
                     reinterpret_cast<uintptr_t>(StringZone.base);
  uintptr_t room = static_cast<uintptr_t>(StringZone.end - StringZone.base);
  if (offset >= room || room - offset < sizeof(origin_note)) return nullptr;
  if (!OriginNotes && make)
    OriginNotes = static_cast<char*>(host_alloc(static_cast<uint32_t>(room)));
  if (!OriginNotes) return nullptr;
  return reinterpret_cast<origin_note*>(OriginNotes + offset);
}

// The index plus one of ConsultFileName in OriginFiles, entered when new;
// 0 when the table is full.
static int32_t origin_file() {
  static int32_t last;  // the file of the clause noted before
  if (last > 0 && strcmp(OriginFiles[last - 1], ConsultFileName) == 0)
    return last;
  for (int i = 0; i < OriginFileCount; ++i)
    if (strcmp(OriginFiles[i], ConsultFileName) == 0) return last = i + 1;
  if (OriginFileCount == MAX_ORIGIN_FILES) return 0;
  memcpy(OriginFiles[OriginFileCount], ConsultFileName, CONSULT_NAME_SIZE);
  return last = ++OriginFileCount;
}

void note_origin(clause_record* c) {
  if (origin_note* note = origin_note_of(c, true))
    *note = {origin_file(), TermLine, c->head};
}

clause_origin origin_of(const clause_record* c) {
  const origin_note* note = origin_note_of(c, false);
  if (!note || note->head != c->head || note->file <= 0 ||
      note->file > OriginFileCount)
    return {nullptr, 0};
  return {OriginFiles[note->file - 1], note->line};
}

clause_record* make_clause(NODEPTR head, NODEPTR body, uint16_t env_size,
                           int kind, atom_entry** predicate) {
  clause_record* c = alloc_clause(kind);
  c->next = nullptr;
  set_clause_head(c, head);
  c->body = body;
  c->env_size = env_size;
  if (head->type != PAIR || head->value.list->head.type != ATOM) {
    show_message("Predicate not atom!");
    return nullptr;
  }
  *predicate = head->value.list->head.value.atom;
  return c;
}

void register_predicate(atom_entry* atom) {
  if (is_builtin_atom(atom)) {
    show_message(format_text("%s line %d ", ConsultFileName, LineNumber));
    fatal_error_arg("redefining builtin", atom->name);
  }
  if (atom->listed) return;
  predicate_entry* entry = alloc_predicate_entry();
  entry->atom = atom;
  if (PredicateListLast)
    PredicateListLast->next = entry;
  else
    PredicateList = entry;
  PredicateListLast = entry;
  atom->listed = true;
}

void add_clause_last(clause_record* c, atom_entry* atom) {
  register_predicate(atom);
  if (atom->definition.clauses)
    index_of(atom)->last->next = c;
  else
    atom->definition.clauses = c;
  index_append(atom, c);
}

// Divides a clause into head and body: a list starting with an atom is a
// fact, one starting with a list is a rule.
static clause_record* clause_of(NODEPTR root, int kind, atom_entry** pred) {
  pair* first = root->value.list;
  uint16_t env_size = static_cast<uint16_t>(VarCount * CELL_SIZE);
  if (first->head.type == ATOM)
    return make_clause(root, NilNode, env_size, kind, pred);
  NODEPTR body = &first->tail;
  if (!is_nil(body) && body->type != PAIR) {
    show_message("The tail is not a list");
    return nullptr;
  }
  return make_clause(&first->head, body, env_size, kind, pred);
}

bool consult_file(const char* name, int kind, bool show_added) {
  static pr_stream file;
  LineNumber = 0;
  if (!open_stream(&file, name)) {
    show_message(format_text("Can't load %s", name));
    return false;
  }
  pr_stream* saved_input = CurrentInput;
  FILE* saved_output = CurrentOutput;
  CurrentInput = &file;
  snprintf(ConsultFileName, sizeof ConsultFileName, "%s", name);
  CurrentOutput = stdout;
  bool stored = true;
  while (NODEPTR root = read_clause(kind)) {
    atom_entry* predicate;
    clause_record* c = clause_of(root, kind, &predicate);
    if (!c) {
      stored = false;
      break;
    }
    note_origin(c);
    if (show_added) {
      print_output("adding \n");
      print_clause(c);
      print_output("\n");
    }
    add_clause_last(c, predicate);
  }
  if (file.failed) stored = false;  // a read failed: not the whole file
  close_stream(&file);
  CurrentInput = saved_input;
  CurrentOutput = saved_output;
  return stored;
}
