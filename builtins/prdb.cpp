// prdb: the database builtins. Clauses are handed to programs as CLAUSE
// nodes designating their records. A CLAUSE node may outlive the temporary
// clause it designates (clean_temp does not invalidate it): the builtins
// that take a clause then fail, unless a later temporary clause has taken
// the record's storage, which they then read as that clause. Either way
// they read only clause records of the temp zone, never freed storage.
#include "builtins/prbltin.h"
#include "core/pralloc.h"
#include "core/pratom.h"
#include "database/prcopy.h"
#include "engine/prunify.h"
#include "reader/prparse.h"

// Argument 1 as a clause record. Null with *result BUILTIN_ERROR after the
// report when it is missing or not a clause, or with BUILTIN_FAIL when it is
// a temporary clause dropped by clean_temp.
static clause_record* clause_arg(int16_t* result) {
  *result = BUILTIN_ERROR;
  NODEPTR arg = typed_arg(1, CLAUSE);
  if (!arg) return nullptr;
  *result = BUILTIN_FAIL;
  clause_record* c = arg->value.clause;
  return clause_alive(c) ? c : nullptr;
}

// The clause as a fresh instance of the list (head goal1 goal2 ...), sharing
// the stored head and goals. Every empty body is a fact's, however the fact
// was written, so the list then holds the head alone.
int16_t bi_body_clause() {
  int16_t result;
  clause_record* c = clause_arg(&result);
  if (!c) return result;
  pair* cell = alloc_pair(CONTROL_ZONE);
  cell->head = *c->head;  // a PAIR node: the head list
  cell->tail = *c->body;  // an empty list, or the goal list
  NODEPTR list = alloc_node(CONTROL_ZONE);
  list->type = PAIR;
  list->value.list = cell;
  if (!get_arg(2)) return arg_missing(2);
  subst_cell* env = subst_alloc(c->env_size);
  return static_cast<int16_t>(unify(DerefNode, DerefEnv, list, env));
}

int16_t bi_first_clause() {
  NODEPTR name = typed_arg(1, ATOM);
  if (!name) return BUILTIN_ERROR;
  atom_entry* atom = name->value.atom;
  if (is_builtin_atom(atom) || !atom->definition.clauses) return BUILTIN_FAIL;
  return unify_arg_clause(2, atom->definition.clauses);
}

// A removed clause still leads to its former successor, unless that was a
// temporary clause dropped since.
int16_t bi_next_clause() {
  int16_t result;
  clause_record* c = clause_arg(&result);
  if (!c) return result;
  clause_record* next = c->next;
  if (!next || !clause_alive(next)) return BUILTIN_FAIL;
  return unify_arg_clause(2, next);
}

int16_t bi_var_offset() {
  NODEPTR var = typed_arg(1, VAR);
  if (!var) return BUILTIN_ERROR;
  return unify_arg_int(2, var_number(var));
}

// Only the low 16 bits of the number count, read as a signed number.
int16_t bi_var_name() {
  NODEPTR number = typed_arg(1, INT);
  if (!number) return BUILTIN_ERROR;
  const char* name =
      var_name_at(static_cast<int16_t>(number->value.integer & 0xFFFF));
  if (!name) return BUILTIN_FAIL;
  return unify_arg_string(2, name);
}

// The first entry counts even when its predicate has lost its clauses.
int16_t bi_first_predicate() {
  if (!PredicateList) return BUILTIN_FAIL;
  return unify_arg_atom(1, PredicateList->atom);
}

// The next predicate after argument 1 that has clauses.
int16_t bi_next_predicate() {
  NODEPTR name = typed_arg(1, ATOM);
  if (!name) return BUILTIN_ERROR;
  predicate_entry* p = PredicateList;
  while (p && p->atom != name->value.atom)
    p = p->next;
  if (!p) return BUILTIN_FAIL;
  p = p->next;
  while (p && !p->atom->definition.clauses)
    p = p->next;
  if (!p) return BUILTIN_FAIL;
  return unify_arg_atom(2, p->atom);
}

// A failed copy abandons the query: its message has been shown; a missing
// argument is not reported.
static int16_t assert_z(int kind) {
  if (!get_arg(1)) return BUILTIN_ERROR;
  return assert_last(kind, DerefNode, DerefEnv) ? BUILTIN_SUCCESS
                                                : BUILTIN_ERROR;
}

// Without a position as assert_z; with one, a failed copy or a position
// that does not exist only fails.
static int16_t assert_a(int kind) {
  if (!get_arg(1)) return BUILTIN_ERROR;
  molecule clause = {DerefNode, DerefEnv};  // the next get_arg overwrites it
  NODEPTR position = get_arg(2);
  if (!position)
    return assert_first(kind, clause.node, clause.env) ? BUILTIN_SUCCESS
                                                       : BUILTIN_ERROR;
  if (position->type != INT) return arg_type_error(2, INT);
  return assert_at(kind, clause.node, clause.env, position->value.integer)
             ? BUILTIN_SUCCESS
             : BUILTIN_FAIL;
}

int16_t bi_asserta() {
  return assert_a(HEAP_ZONE);
}

int16_t bi_assertz() {
  return assert_z(HEAP_ZONE);
}

int16_t bi_temp_asserta() {
  return assert_a(TEMP_ZONE);
}

int16_t bi_temp_assertz() {
  return assert_z(TEMP_ZONE);
}

// The predicate is the atom that begins the clause's head.
int16_t bi_remove_clause() {
  int16_t result;
  clause_record* c = clause_arg(&result);
  if (!c) return result;
  NODEPTR head = c->head;
  if (head->type != PAIR || head->value.list->head.type != ATOM)
    return BUILTIN_FAIL;
  return remove_clause_from(head->value.list->head.value.atom, c)
             ? BUILTIN_SUCCESS
             : BUILTIN_FAIL;
}

int16_t bi_clean_temp() {
  remove_temp_clauses();
  return BUILTIN_SUCCESS;
}
