// Unit tests of the term copier: which variables become one, where strings
// and reals end up, and that a refused term allocates nothing.
#include "database/prcopy.h"

#include <gtest/gtest.h>

#include <string>

#include "core/pralloc.h"
#include "core/pratom.h"
#include "core/prbind.h"
#include "database/prconsult.h"
#include "host/prconsole.h"
#include "printer/prprint.h"
#include "tests/unit_support.h"

namespace {

// What display_node writes for the stored skeleton.
std::string shown(NODEPTR n) {
  return output_of([n] { display_node(n); });
}

subst_cell* new_env(int variables) {
  return subst_alloc(static_cast<uint16_t>(variables * 8));
}

NODEPTR var_node(int number) {
  NODEPTR v = alloc_node(CONTROL_ZONE);
  v->type = VAR;
  v->value.offset = offset_of_var(number);
  return v;
}

// Copying binds nothing and reads each variable by its cell: one cell met
// twice is one variable, equal offsets in two environments are two.
TEST(Copy, VariablesAreIdentifiedByTheirCells) {
  empty_stacks keep;
  NODEPTR outer = read_text("(p X Y X)", CONTROL_ZONE);
  NODEPTR inner = read_text("(q Z Z)", CONTROL_ZONE);
  subst_cell* outer_env = new_env(2);
  subst_cell* inner_env = new_env(1);
  bind(var_node(1), outer_env, inner, inner_env);  // Y = (q Z Z)
  atom_entry* predicate;
  clause_record* c = clause_from_term(HEAP_ZONE, outer, outer_env, &predicate);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(predicate, find_atom("p"));
  EXPECT_EQ(shown(c->head), "(p _0 (q _1 _1) _0)");
  EXPECT_EQ(c->env_size, 16);
  EXPECT_EQ(c->body, NilNode);
  EXPECT_EQ(c->next, nullptr);
}

// A rule's body is numbered on from its head; a rest of () is a fact.
TEST(Copy, HeadThenBodyNumbering) {
  empty_stacks keep;
  struct copy_case {
    const char* term;
    const char* head;
    const char* body;  // null: the body is NilNode
    uint16_t env_size;
  };
  const copy_case cases[] = {
      {"((g X Z) (r X Y) (r Y Z))", "(g _0 _1)", "((r _0 _2) (r _2 _1))", 24},
      {"((f A) | ())", "(f _0)", nullptr, 8},
      {"((f A))", "(f _0)", nullptr, 8},
      {"(f A B A)", "(f _0 _1 _0)", nullptr, 16},
  };
  for (const copy_case& k : cases) {
    keep.clear();
    NODEPTR term = read_text(k.term, CONTROL_ZONE);
    subst_cell* env = new_env(VarCount);
    atom_entry* predicate;
    clause_record* c = clause_from_term(TEMP_ZONE, term, env, &predicate);
    ASSERT_NE(c, nullptr) << k.term;
    EXPECT_EQ(shown(c->head), k.head) << k.term;
    if (k.body)
      EXPECT_EQ(shown(c->body), k.body) << k.term;
    else
      EXPECT_EQ(c->body, NilNode) << k.term;
    EXPECT_EQ(c->env_size, k.env_size) << k.term;
    EXPECT_EQ(c->is_temp, 1) << k.term;
  }
}

// The zone kind whose storage holds p (STRING_ZONE for the string zone).
int zone_of(const void* p) {
  if (in_temp_zone(p)) return TEMP_ZONE;
  if (in_zone(ControlStack, p)) return CONTROL_ZONE;
  if (in_zone(StringZone, p)) return STRING_ZONE;
  return 0;
}

// Strings and reals are copied exactly when their storage would not live
// as long as the new clause.
TEST(Copy, StringsAndRealsOutliveTheirSource) {
  empty_stacks keep;
  struct copy_case {
    int source_kind;
    int copy_kind;
    bool copied;
    int zone;  // where the copy's string and real are (zone_of)
  };
  const copy_case cases[] = {
      {CONTROL_ZONE, HEAP_ZONE, true, STRING_ZONE},
      {CONTROL_ZONE, TEMP_ZONE, true, TEMP_ZONE},
      {TEMP_ZONE, HEAP_ZONE, true, STRING_ZONE},
      {TEMP_ZONE, TEMP_ZONE, false, TEMP_ZONE},
      {STRING_ZONE, HEAP_ZONE, false, STRING_ZONE},
      {STRING_ZONE, TEMP_ZONE, false, STRING_ZONE},
  };
  for (const copy_case& k : cases) {
    keep.clear();
    NODEPTR term = read_text("(s \"text\" 2.5)", k.source_kind);
    pair* first = term->value.list;
    const char* text = first->tail.value.list->head.value.string;
    const double* real =
        first->tail.value.list->tail.value.list->head.value.real;
    NODEPTR target = alloc_node(k.copy_kind);
    CopyVarCount = 0;
    ASSERT_TRUE(copy_term(k.copy_kind, target, term, nullptr));
    EXPECT_EQ(shown(target), "(s \"text\" 2.500000)");
    pair* copy = target->value.list;
    const char* text_copy = copy->tail.value.list->head.value.string;
    const double* real_copy =
        copy->tail.value.list->tail.value.list->head.value.real;
    EXPECT_EQ(text_copy != text, k.copied) << k.source_kind << k.copy_kind;
    EXPECT_EQ(real_copy != real, k.copied) << k.source_kind << k.copy_kind;
    EXPECT_EQ(zone_of(text_copy), k.zone) << k.source_kind << k.copy_kind;
    EXPECT_EQ(zone_of(real_copy), k.zone) << k.source_kind << k.copy_kind;
  }
}

// The charged tops of the zones a copy may allocate in.
struct zone_tops {
  char* heap;
  char* strings;
  uint16_t temp_free;
};

zone_tops tops_now() {
  return {Heap.top, StringZone.top, space_now().free[TEMP]};
}

bool same(const zone_tops& a, const zone_tops& b) {
  return a.heap == b.heap && a.strings == b.strings &&
         a.temp_free == b.temp_free;
}

// Builds (p V0 V1 ... Vn-1) in the control stack, all in one environment.
NODEPTR wide_term(int variables) {
  NODEPTR root = alloc_node(CONTROL_ZONE);
  root->type = PAIR;
  pair* cell = alloc_pair(CONTROL_ZONE);
  root->value.list = cell;
  cell->head.type = ATOM;
  cell->head.value.atom = intern_atom("p");
  for (int i = 0; i < variables; ++i) {
    pair* next = alloc_pair(CONTROL_ZONE);
    cell->tail.type = PAIR;
    cell->tail.value.list = next;
    next->head = *var_node(i);
    cell = next;
  }
  cell->tail = *NilNode;
  return root;
}

TEST(Copy, AtMost128VariablesAndNothingStoredBeyond) {
  empty_stacks keep;
  for (int kind : {HEAP_ZONE, TEMP_ZONE}) {
    keep.clear();
    NODEPTR term = wide_term(129);
    subst_cell* env = new_env(129);
    zone_tops before = tops_now();
    atom_entry* predicate;
    EXPECT_EQ(clause_from_term(kind, term, env, &predicate), nullptr);
    EXPECT_TRUE(same(before, tops_now()));
    EXPECT_FALSE(assert_last(kind, term, env));
    EXPECT_TRUE(same(before, tops_now()));
    // Binding one variable to another leaves 128: accepted.
    bind(var_node(128), env, var_node(0), env);
    clause_record* c = clause_from_term(kind, term, env, &predicate);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->env_size, 128 * 8);
  }
}

// A term met without end (cyclic) or with more cells than any zone holds
// (shared substructure) is refused before anything is allocated.
TEST(Copy, CyclicAndHugeTermsAreRefused) {
  empty_stacks keep;
  const char* const terms[] = {
      "((eq X (f X)) (p X))",      // nested through heads
      "((eq X (a b | X)) (p X))",  // through the tail
      "((eq X ((g X) | X)) (p X))",
  };
  for (const char* text : terms) {
    keep.clear();
    NODEPTR goals = read_text(text, CONTROL_ZONE);
    subst_cell* env = new_env(VarCount);
    pair* eq = goals->value.list->head.value.list;
    pair* args = eq->tail.value.list;
    bind(&args->head, env, &args->tail.value.list->head, env);  // no check
    NODEPTR clause = &goals->value.list->tail.value.list->head;
    zone_tops before = tops_now();
    EXPECT_FALSE(assert_last(HEAP_ZONE, clause, env)) << text;
    EXPECT_FALSE(assert_first(TEMP_ZONE, clause, env)) << text;
    EXPECT_TRUE(same(before, tops_now())) << text;
  }
  // T12 = (T11 T11), ..., T1 = (a a): 8190 cells, none of them cyclic.
  keep.clear();
  NODEPTR term = read_text("(p T)", CONTROL_ZONE);
  subst_cell* env = new_env(1);
  NODEPTR level = alloc_node(CONTROL_ZONE);
  *level = *NilNode;
  level->value.atom = intern_atom("a");
  for (int i = 0; i < 12; ++i) {
    pair* second = alloc_pair(CONTROL_ZONE);
    second->head = *level;
    second->tail = *NilNode;
    pair* first = alloc_pair(CONTROL_ZONE);
    first->head = *level;
    first->tail.type = PAIR;
    first->tail.value.list = second;
    level = alloc_node(CONTROL_ZONE);
    level->type = PAIR;
    level->value.list = first;
  }
  bind(var_node(0), env, level, env);
  zone_tops before = tops_now();
  EXPECT_FALSE(assert_last(HEAP_ZONE, term, env));
  EXPECT_TRUE(same(before, tops_now()));
}

TEST(Copy, ClauseReferencesAndBadShapesAreRefused) {
  empty_stacks keep;
  struct copy_case {
    const char* term;
    const char* clause_var;  // bound to a CLAUSE node when not null
  };
  const copy_case cases[] = {
      {"(p a C)", "C"},   {"((p a) (q C))", "C"}, {"((p a) | b)", nullptr},
      {"(3 a)", nullptr}, {"((X a) b)", nullptr}, {"(\"s\")", nullptr},
  };
  for (const copy_case& k : cases) {
    keep.clear();
    NODEPTR term = read_text(k.term, CONTROL_ZONE);
    subst_cell* env = new_env(VarCount);
    if (k.clause_var) {
      NODEPTR ref = alloc_node(CONTROL_ZONE);
      ref->type = CLAUSE;
      ref->value.clause = NilClause;
      bind(var_node(0), env, ref, env);
    }
    atom_entry* predicate;
    EXPECT_EQ(clause_from_term(HEAP_ZONE, term, env, &predicate), nullptr)
        << k.term;
  }
}

// p gets the clauses of the text, permanent or temporary by the mark.
void add_clauses(atom_entry* p, const char* marks) {
  for (const char* m = marks; *m; ++m) {
    int kind = *m == 't' ? TEMP_ZONE : HEAP_ZONE;
    atom_entry* predicate = nullptr;
    NODEPTR head = alloc_node(kind);
    head->type = PAIR;
    head->value.list = alloc_pair(kind);
    head->value.list->head = {ATOM, {.atom = p}};
    head->value.list->tail = *NilNode;
    clause_record* c = make_clause(head, NilNode, 0, kind, &predicate);
    ASSERT_EQ(predicate, p);
    add_clause_last(c, p);
  }
}

std::string kinds_of(const atom_entry* p) {
  std::string kinds;
  for (const clause_record* c = p->definition.clauses; c; c = c->next)
    kinds += c->is_temp ? 't' : 'p';
  return kinds;
}

TEST(Copy, RemovingTempClausesKeepsThePermanentOnesInOrder) {
  atom_entry* mixed = intern_atom("mixed_chain");
  atom_entry* all_temp = intern_atom("all_temp_chain");
  add_clauses(mixed, "pttpt");
  add_clauses(all_temp, "tt");
  ASSERT_EQ(kinds_of(mixed), "pttpt");
  remove_temp_clauses();
  EXPECT_EQ(kinds_of(mixed), "pp");
  EXPECT_EQ(all_temp->definition.clauses, nullptr);
  EXPECT_EQ(space_now().free[TEMP], 32000);
  int listed = 0;
  for (predicate_entry* e = PredicateList; e; e = e->next)
    listed += e->atom == all_temp;
  EXPECT_EQ(listed, 1);
}

// The key set_clause_head derives from a head's first two arguments: the
// first argument's type, a list opening with an atom, or, for a permanent
// clause whose first argument is a variable, a second argument that a
// goal's can be told apart from. Neither code counts as a constant for
// list_skip. A permanent clause whose arguments are variables met once and
// list cells of a variable and a variable met once has a simple head, and
// one with variables alone a plain head too.
TEST(Copy, ClauseHeadsKeepTheKeysOfTheirFirstTwoArguments) {
  empty_stacks keep;
  const struct {
    const char* head;
    int kind;
    uint8_t first_type;
    char shape;  // g general, s simple, p plain
  } table[] = {
      {"(key_of a)", HEAP_ZONE, ATOM, 'g'},
      {"(key_of 3 X)", HEAP_ZONE, INT, 'g'},
      {"(key_of (f x) a)", HEAP_ZONE, ATOM_LIST, 'g'},
      {"(key_of (X y))", HEAP_ZONE, PAIR, 'g'},
      {"(key_of X)", HEAP_ZONE, VAR, 'p'},
      {"(key_of)", HEAP_ZONE, VAR, 'g'},
      {"(key_of X a)", HEAP_ZONE, KEYED_VAR, 'g'},
      {"(key_of X 4 c)", HEAP_ZONE, KEYED_VAR, 'g'},
      {"(key_of X (g Y))", HEAP_ZONE, KEYED_VAR, 'g'},
      {"(key_of X (Y g))", HEAP_ZONE, VAR, 'g'},
      {"(key_of X Y)", HEAP_ZONE, VAR, 'p'},
      {"(key_of X a)", TEMP_ZONE, VAR, 'g'},
      {"(key_of X Y)", TEMP_ZONE, VAR, 'g'},
      {"(key_of (H | T) L (H | R))", HEAP_ZONE, PAIR, 's'},
      {"(key_of X (Y | Z) (X | W))", HEAP_ZONE, VAR, 's'},
      {"(key_of X Y X)", HEAP_ZONE, VAR, 'g'},
      {"(key_of (H | H))", HEAP_ZONE, PAIR, 'g'},
      {"(key_of (H | T) T)", HEAP_ZONE, PAIR, 'g'},
      {"(key_of X | Y)", HEAP_ZONE, VAR, 'g'},
  };
  atom_entry* p = intern_atom("key_of");
  for (const auto& row : table) {
    instance t = read_instance(row.head);
    clause_record* c = clause_from_term(row.kind, t.list, t.env, &p);
    ASSERT_NE(c, nullptr) << row.head;
    EXPECT_EQ(c->first_type, row.first_type) << row.head;
    EXPECT_EQ(c->simple_head, row.shape != 'g') << row.head;
    EXPECT_EQ(c->plain_head, row.shape == 'p') << row.head;
  }
  atom_entry* q = intern_atom("skip_keys");
  for (const char* text : {"(skip_keys a)", "(skip_keys (f X))"}) {
    instance t = read_instance(text);
    ASSERT_TRUE(assert_last(HEAP_ZONE, t.list, t.env));
  }
  EXPECT_EQ(q->list_skip, 1);
  instance t = read_instance("(skip_keys X b)");
  ASSERT_TRUE(assert_first(HEAP_ZONE, t.list, t.env));
  EXPECT_EQ(q->list_skip, 0);
}

// The clauses a goal with a list as first argument passes over untried
// follow every change of the chain: only permanent clauses with a constant
// first argument count, and only before a clause whose environment is as
// large as each of theirs.
TEST(Copy, ListSkipFollowsEveryChangeOfTheChain) {
  empty_stacks keep;
  atom_entry* p = intern_atom("skip_chain");
  auto add = [](bool first, int kind, const char* text) {
    instance t = read_instance(text);
    return first ? assert_first(kind, t.list, t.env)
                 : assert_last(kind, t.list, t.env);
  };
  ASSERT_TRUE(add(false, HEAP_ZONE, "(skip_chain () L L)"));
  EXPECT_EQ(p->list_skip, 0);  // nothing follows the constant clause
  ASSERT_TRUE(add(false, HEAP_ZONE, "((skip_chain (H|T) L (H|R)) (q))"));
  EXPECT_EQ(p->list_skip, 1);
  ASSERT_TRUE(add(true, HEAP_ZONE, "(skip_chain 7 A)"));
  EXPECT_EQ(p->list_skip, 2);
  ASSERT_TRUE(add(true, HEAP_ZONE, "(skip_chain X)"));  // a variable first
  EXPECT_EQ(p->list_skip, 0);
  clause_record* var_first = p->definition.clauses;
  ASSERT_TRUE(remove_clause_from(p, var_first));
  EXPECT_EQ(p->list_skip, 2);
  // A constant clause with a larger environment than the list clause's.
  instance t = read_instance("(skip_chain b A B C D E)");
  clause_record* wide = clause_from_term(HEAP_ZONE, t.list, t.env, &p);
  ASSERT_NE(wide, nullptr);
  ASSERT_TRUE(insert_clause_at(wide, p, 2));
  EXPECT_EQ(p->list_skip, 0);
  ASSERT_TRUE(remove_clause_from(p, wide));
  EXPECT_EQ(p->list_skip, 2);
  // A temporary constant clause stops the count until it is dropped.
  ASSERT_TRUE(add(true, TEMP_ZONE, "(skip_chain c)"));
  EXPECT_EQ(p->list_skip, 0);
  remove_temp_clauses();
  EXPECT_EQ(p->list_skip, 2);
}

}  // namespace
