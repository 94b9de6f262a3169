// prunify: unification. Lists are walked along their tails; only heads
// recurse, to a bounded depth.
#include "engine/prunify.h"

#include <cstring>

#include "host/prerror.h"
#include "reader/prparse.h"

NODEPTR DerefNode;
subst_cell* DerefEnv;

constexpr int UNIFICATION_TYPE_LINE = 176;
static uint32_t UnifySteps;

static bool same_variable(const node* v1, const subst_cell* e1,
                          const node* v2, const subst_cell* e2) {
  return e1 == e2 &&
         (v1->value.offset & 0xFFFF) == (v2->value.offset & 0xFFFF);
}

static int unify_walk(NODEPTR n1, subst_cell* e1, NODEPTR n2, subst_cell* e2,
                      int depth) {
  for (;;) {
    if (n2->type == VAR) {
      if (dereference(n2, e2)) {
        n2 = DerefNode;
        e2 = DerefEnv;
      } else {
        NODEPTR v2 = DerefNode;
        subst_cell* env2 = DerefEnv;
        if (dereference(n1, e1)) return bind(v2, env2, DerefNode, DerefEnv);
        NODEPTR v1 = DerefNode;
        subst_cell* env1 = DerefEnv;
        if (env2 < env1) return bind(v1, env1, v2, env2);
        if (same_variable(v1, env1, v2, env2)) return 1;
        return bind(v2, env2, v1, env1);
      }
    }
    if (n1->type == VAR) {
      if (!dereference(n1, e1)) return bind(DerefNode, DerefEnv, n2, e2);
      n1 = DerefNode;
      e1 = DerefEnv;
    }
    switch (n1->type) {
      case ATOM:
        return n2->type == ATOM && n1->value.atom == n2->value.atom;
      case INT:
        return n2->type == INT && n1->value.integer == n2->value.integer;
      case STRING:
        return n2->type == STRING &&
               strcmp(n1->value.string, n2->value.string) == 0;
      case REAL:
        return n2->type == REAL && *n1->value.real == *n2->value.real;
      case CLAUSE:
        return n2->type == CLAUSE && n1->value.clause == n2->value.clause;
      case PAIR:
        if (n2->type != PAIR) return 0;
        if (depth >= MAX_TERM_DEPTH) return 0;
        do {
          if (++UnifySteps > MAX_UNIFY_STEPS) return 0;
          pair* p1 = n1->value.list;
          pair* p2 = n2->value.list;
          if (!unify_walk(&p1->head, e1, &p2->head, e2, depth + 1)) return 0;
          dereference(&p1->tail, e1);
          n1 = DerefNode;
          e1 = DerefEnv;
          dereference(&p2->tail, e2);
          n2 = DerefNode;
          e2 = DerefEnv;
        } while (n1->type == PAIR && n2->type == PAIR);
        continue;  // the two tails, from the top
      default:
        internal_error("prunify", UNIFICATION_TYPE_LINE, "unification type");
    }
  }
}

int unify(NODEPTR n1, subst_cell* e1, NODEPTR n2, subst_cell* e2) {
  UnifySteps = 0;
  return unify_walk(n1, e1, n2, e2, 0);
}
