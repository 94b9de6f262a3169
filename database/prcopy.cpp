// prcopy: the term copier and the positional clause links.
#include "database/prcopy.h"

#include <cstring>

#include "core/pratom.h"
#include "core/prbind.h"
#include "database/prconsult.h"
#include "database/prindex.h"
#include "host/prconsole.h"

subst_cell* CopyVarMap[MAX_CLAUSE_VARS];
int16_t CopyVarCount;

constexpr const char* TOO_MANY_VARS_TEXT = "More than 128 variables in assert";
constexpr const char* TOO_LARGE_TEXT = "Term too large or cyclic in assert";
static_assert(MAX_CLAUSE_VARS == 128, "the message names the limit");

// Pairs the current clause copy may still visit.
static uint32_t CellsLeft;

// The index of an unbound variable's cell in CopyVarMap, entered when new;
// -1 after the message when the map is full.
static int variable_index(subst_cell* cell) {
  for (int i = 0; i < CopyVarCount; ++i)
    if (CopyVarMap[i] == cell) return i;
  if (CopyVarCount >= MAX_CLAUSE_VARS) {
    show_message(TOO_MANY_VARS_TEXT);
    return -1;
  }
  CopyVarMap[CopyVarCount] = cell;
  return CopyVarCount++;
}

// Counts one pair against CellsLeft; false after the message when none is
// left.
static bool take_cell() {
  if (CellsLeft == 0) {
    show_message(TOO_LARGE_TEXT);
    return false;
  }
  --CellsLeft;
  return true;
}

// A pair whose tail waits while its head is walked, with the node its copy
// goes to. Each entry holds a pair taken with take_cell, so there are never
// more than MAX_COPY_CELLS: the walks keep them here, not on the host stack.
struct waiting_tail {
  pair* source;
  subst_cell* env;
  NODEPTR target;
};
static waiting_tail WaitingTails[MAX_COPY_CELLS];

// Walks a dereferenced molecule the way the copy will, allocating nothing:
// counts its pairs, enters its unbound variables and refuses clause
// references. False after the message.
static bool check_term(NODEPTR n, subst_cell* env) {
  uint32_t waiting = 0;
  for (;;) {
    switch (n->type) {
      case ATOM:
      case INT:
      case STRING:
      case REAL:
        break;
      case VAR:
        if (variable_index(var_cell(n, env)) < 0) return false;
        break;
      case PAIR: {
        if (!take_cell()) return false;
        pair* p = n->value.list;
        WaitingTails[waiting++] = {p, env, nullptr};
        dereference(&p->head, env);
        n = DerefNode;
        env = DerefEnv;
        continue;
      }
      default:
        show_message("Illegal data type in assert");
        return false;
    }
    if (waiting == 0) return true;
    const waiting_tail& w = WaitingTails[--waiting];
    dereference(&w.source->tail, w.env);
    n = DerefNode;
    env = DerefEnv;
  }
}

// Storage that would not live as long as a clause made with `kind`.
static bool must_copy(const void* p, int kind) {
  return in_zone(ControlStack, p) || (kind == HEAP_ZONE && in_temp_zone(p));
}

static char* keep_string(char* text, int kind) {
  return must_copy(text, kind) ? copy_text(text, kind) : text;
}

static double* keep_real(double* real, int kind) {
  if (!must_copy(real, kind)) return real;
  double* copy = alloc_real(kind);
  *copy = *real;
  return copy;
}

// Copies a molecule that check_term has accepted, heads before tails. The
// copy keeps the same bounds: a term left over from a dropped temporary
// clause may lie in temp storage that this very copy is reusing, and then
// reads differently the second time. False after the message.
static bool copy_checked(int kind, NODEPTR target, NODEPTR source,
                         subst_cell* env) {
  uint32_t waiting = 0;
  for (;;) {
    target->type = source->type;
    switch (source->type) {
      case VAR: {
        int index = variable_index(var_cell(source, env));
        target->value.offset = offset_of_var(index);
        if (index < 0) return false;
        break;
      }
      case STRING:
        target->value.string = keep_string(source->value.string, kind);
        break;
      case REAL:
        target->value.real = keep_real(source->value.real, kind);
        break;
      case ATOM:
      case INT:
        target->value = source->value;
        break;
      case PAIR: {
        if (!take_cell()) return false;
        pair* copy = alloc_pair(kind);
        target->value.list = copy;
        pair* p = source->value.list;
        WaitingTails[waiting++] = {p, env, &copy->tail};
        dereference(&p->head, env);
        source = DerefNode;
        env = DerefEnv;
        target = &copy->head;
        continue;
      }
      default:
        show_message("Illegal data type in assert");
        return false;
    }
    if (waiting == 0) return true;
    const waiting_tail& w = WaitingTails[--waiting];
    dereference(&w.source->tail, w.env);
    source = DerefNode;
    env = DerefEnv;
    target = w.target;
  }
}

bool copy_term(int kind, NODEPTR target, NODEPTR source, subst_cell* env) {
  CellsLeft = MAX_COPY_CELLS;
  if (!check_term(source, env)) return false;
  CellsLeft = MAX_COPY_CELLS;
  return copy_checked(kind, target, source, env);
}

// Divides the clause term into its head and body molecules and checks both;
// a fact's body is NilNode. False after the message (or silently for a
// first element that is neither an atom nor a list).
static bool split_clause(NODEPTR term, subst_cell* env, molecule* head,
                         molecule* body) {
  dereference(term, env);
  if (DerefNode->type != PAIR) {
    show_message("You did not give me a list");
    return false;
  }
  molecule whole = {DerefNode, DerefEnv};
  pair* first = whole.node->value.list;
  *body = {NilNode, whole.env};
  dereference(&first->head, whole.env);
  if (DerefNode->type == ATOM) {  // a fact written as a plain list
    *head = whole;
    return check_term(whole.node, whole.env);
  }
  if (DerefNode->type != PAIR) return false;
  *head = {DerefNode, DerefEnv};
  if (!check_term(head->node, head->env)) return false;
  dereference(&first->tail, whole.env);
  if (is_nil(DerefNode)) return true;
  if (DerefNode->type != PAIR) {
    show_message("The tail is not a list");
    return false;
  }
  *body = {DerefNode, DerefEnv};
  return check_term(body->node, body->env);
}

clause_record* clause_from_term(int kind, NODEPTR term, subst_cell* env,
                                atom_entry** predicate) {
  CopyVarCount = 0;
  CellsLeft = MAX_COPY_CELLS;
  molecule head, body;
  if (!split_clause(term, env, &head, &body)) return nullptr;
  CellsLeft = MAX_COPY_CELLS;
  NODEPTR head_copy = alloc_node(kind);
  if (!copy_checked(kind, head_copy, head.node, head.env)) return nullptr;
  NODEPTR body_copy = NilNode;
  if (body.node != NilNode) {
    body_copy = alloc_node(kind);
    if (!copy_checked(kind, body_copy, body.node, body.env)) return nullptr;
  }
  return make_clause(head_copy, body_copy,
                     static_cast<uint16_t>(CopyVarCount * CELL_SIZE), kind,
                     predicate);
}

bool assert_last(int kind, NODEPTR term, subst_cell* env) {
  atom_entry* predicate;
  clause_record* c = clause_from_term(kind, term, env, &predicate);
  if (!c) return false;
  add_clause_last(c, predicate);
  return true;
}

bool assert_first(int kind, NODEPTR term, subst_cell* env) {
  atom_entry* predicate;
  clause_record* c = clause_from_term(kind, term, env, &predicate);
  if (!c) return false;
  register_predicate(predicate);
  c->next = predicate->definition.clauses;
  predicate->definition.clauses = c;
  index_prepend(predicate, c);
  return true;
}

bool assert_at(int kind, NODEPTR term, subst_cell* env, int32_t n) {
  if (n <= 0) return false;
  if (n == 1) return assert_first(kind, term, env);
  atom_entry* predicate;
  clause_record* c = clause_from_term(kind, term, env, &predicate);
  if (!c) return false;
  return insert_clause_at(c, predicate, n);
}

bool insert_clause_at(clause_record* c, atom_entry* atom, int32_t n) {
  // Registering a builtin ends the program with "redefining builtin"; an
  // atom with a clause to link after is listed already.
  if (is_builtin_atom(atom)) register_predicate(atom);
  clause_record* before = atom->definition.clauses;
  for (int32_t i = 2; before && i < n; ++i)
    before = before->next;
  if (!before) return false;
  forget_index(atom);
  c->next = before->next;
  before->next = c;
  build_index(atom);
  return true;
}

bool remove_clause_from(atom_entry* atom, clause_record* c) {
  clause_record** link = &atom->definition.clauses;
  while (*link && *link != c)
    link = &(*link)->next;
  if (!*link) return false;
  forget_index(atom);
  *link = c->next;
  build_index(atom);
  return true;
}

// Drops the temporary clauses of one chain, keeping the others in order.
static void unlink_temp_clauses(atom_entry* atom) {
  if (!(atom->index_flags & INDEX_TEMP)) return;
  forget_index(atom);
  clause_record* c = atom->definition.clauses;
  while (c && (c->is_temp & 1))
    c = c->next;
  atom->definition.clauses = c;
  while (c) {
    clause_record* after = c->next;
    while (after && (after->is_temp & 1))
      after = after->next;
    c->next = after;
    c = after;
  }
  build_index(atom);
}

void remove_temp_clauses() {
  for (predicate_entry* p = PredicateList; p; p = p->next)
    if (!is_builtin_atom(p->atom)) unlink_temp_clauses(p->atom);
  empty_temp_zone();
}
