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

// Loads clauses from a source file into the predicates' chains and keeps the list of predicates.
// The consult loop makes the file the current input and reads one term at a time; each term is
// split into head and body, made into a record, and appended to its predicate's chain once the
// atom is registered. ConsultFileName and LineNumber are shared state, set before the loop because
// the redefinition message prints them.
char ConsultFileName[CONSULT_NAME_SIZE];

clause_record* make_clause(NODEPTR head, NODEPTR body, uint16_t env_size,
                           int kind, atom_entry** predicate) {
  clause_record* c = alloc_clause(kind);
  c->next = nullptr;
  // Reads c->is_temp, so alloc_clause must already have set it from kind.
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
  // Must come first: a builtin's definition holds a routine, which the test below would misread as
  // a clause chain.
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
  // VarCount belongs to the term just read, so this must run before the next read; 3 variables at
  // 8 charged bytes give 24.
  uint16_t env_size = static_cast<uint16_t>(VarCount * CELL_SIZE);
  if (first->head.type == ATOM)
    return make_clause(root, NilNode, env_size, kind, pred);
  // Points into the term itself, copying nothing: ((p X) (q X)) has the body ((q X)), and ((p X))
  // has an empty one, making it a fact.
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
      // Leaves the loop instead of returning, so the stream is still closed and input and output
      // restored; clauses added earlier stay.
      break;
    }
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
