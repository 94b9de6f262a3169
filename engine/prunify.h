// prunify: unification of two molecules, and of a clause head with a goal,
// over the term access of core/prbind.h.
#pragma once
#include <cstdint>

#include "core/prbind.h"
#include "database/prhead.h"

// A unification that visits more list cells than this (two cyclic terms)
// fails.
constexpr uint32_t MAX_UNIFY_STEPS = 10000000;

// 1 when the molecules unify, 0 otherwise. Bindings of a failed call stay
// until the caller undoes the trail. No occurs check.
int unify(NODEPTR n1, subst_cell* e1, NODEPTR n2, subst_cell* e2);
// A goal's argument list, walked once for every clause tried on the goal:
// the cell the list walks to and, when that is a list cell, its first
// element walked too (first_type VAR when it is unbound or missing).
struct goal_args {
  NODEPTR list;
  subst_cell* env;
  NODEPTR first;
  subst_cell* first_env;
  uint16_t first_type;
};

__attribute__((always_inline)) inline goal_args walk_goal_args(
    NODEPTR list, subst_cell* env) {
  walk(list, env);
  if (list->type != PAIR) return {list, env, nullptr, nullptr, VAR};
  NODEPTR first = &list->value.list->head;
  subst_cell* first_env = env;
  walk(first, first_env);
  return {list, env, first, first_env, first->type};
}

// What a head walk comes to.
enum head_result : int {
  HEAD_FAIL = false,  // the head and the goal do not unify
  HEAD_MATCH = true,  // they unify
  // The trail filled up: the binding that found it full is made and every
  // earlier one is trailed; nothing follows it. The caller reports the
  // overflow.
  HEAD_TRAIL_FULL = 2,
};
constexpr head_result head_match(bool same) {
  return static_cast<head_result>(same);
}

// unify of a clause's head's argument list, read in the environment pushed
// for it just now, with a goal's argument list; the same result, bindings
// and trail, but a trail overflow is left to the caller (HEAD_TRAIL_FULL).
head_result unify_head(NODEPTR args, subst_cell* fresh, const goal_args& goal);
// unify_head for a simple head (clause_record::simple_head) and for a plain
// one (plain_head): the same, by a walk that knows the head's shape.
head_result unify_simple_head(NODEPTR args, subst_cell* fresh,
                              const goal_args& goal);
head_result unify_plain_head(NODEPTR args, subst_cell* fresh,
                             const goal_args& goal);
// A compiled head's walk hands the head's arguments from args on, against
// the goal's from its list g on, to the general walk (unify_head's), before
// it has bound anything for the argument at args; the trail top at top.
head_result compiled_hands_on(subst_cell** top, NODEPTR args, subst_cell* fresh,
                              NODEPTR g, subst_cell* ge);

// A compiled head's walk at a list cell (X|Y), the argument of the head's
// list cell pa, whose X is met again and bound, against the goal's list
// cell px (read in xe), the argument of the goal's list cell pg (read in
// ge): X and Y are unified with the goal's elements and the rest of the
// arguments are walked by the general walk.
head_result compiled_list_again(subst_cell** top, pair* pa, subst_cell* fresh,
                                pair* px, subst_cell* xe, pair* pg,
                                subst_cell* ge);

// Binds the cell and trails it at top, which has room.
__attribute__((always_inline)) inline void compiled_bind(subst_cell**& top,
                                                         subst_cell* cell,
                                                         NODEPTR value,
                                                         subst_cell* env) {
  cell->env = env;
  cell->bound = value;
  *top++ = cell;
}

// bind_first on a trail with room, its top at top.
__attribute__((always_inline)) inline void compiled_bind_first(
    subst_cell**& top, subst_cell* cell, NODEPTR a, subst_cell* fresh,
    NODEPTR x, subst_cell* xe) {
  subst_cell* xc = walk(x, xe);
  if (xc && xe == fresh) [[unlikely]] {
    if (xc != cell) compiled_bind(top, xc, a, fresh);
    return;
  }
  compiled_bind(top, cell, x, xe);
}

// unify_args for a compiled head (database/prhead.h) on a trail with room
// for its bindings: the same bindings in the same order, each argument
// taken by its kind. Where an argument needs more than its kind's steps (a
// variable met again that is bound, a goal's list that ends early or not
// with an atom), that argument and the rest go on by the general walk.
__attribute__((always_inline)) inline head_result unify_compiled_args(
    const head_code& code, NODEPTR args, subst_cell* fresh,
    const goal_args& goal) {
  subst_cell** top = trail_top();
  NODEPTR g = goal.list;
  subst_cell* ge = goal.env;
  if (g->type != PAIR) return compiled_hands_on(top, args, fresh, g, ge);
  pair* pg = g->value.list;
  NODEPTR x = goal.first;
  subst_cell* xe = goal.first_env;
  uint32_t kinds = code.kinds;
  int left = code.args;
  for (;;) {
    pair* pa = args->value.list;
    NODEPTR a = &pa->head;
    if (!(kinds & HEAD_KIND_LIST)) {
      compiled_bind_first(top, var_cell(a, fresh), a, fresh, x, xe);
    } else if (subst_cell* xc = walk(x, xe)) {
      compiled_bind(top, xc, a, fresh);
    } else if (x->type != PAIR) {
      Trail.top = reinterpret_cast<char*>(top);
      return HEAD_FAIL;
    } else {
      pair* pl = a->value.list;
      pair* px = x->value.list;
      subst_cell* cell = var_cell(&pl->head, fresh);
      if ((kinds & HEAD_KIND_AGAIN) && cell->bound)
        return compiled_list_again(top, pa, fresh, px, xe, pg, ge);
      compiled_bind_first(top, cell, &pl->head, fresh, &px->head, xe);
      compiled_bind_first(top, var_cell(&pl->tail, fresh), &pl->tail, fresh,
                          &px->tail, xe);
    }
    args = &pa->tail;
    g = &pg->tail;
    if (--left == 0) break;
    kinds >>= HEAD_KIND_BITS;
    if (g->type != PAIR && (walk(g, ge) || g->type != PAIR))
      return compiled_hands_on(top, args, fresh, g, ge);
    pg = g->value.list;
    x = &pg->head;
    xe = ge;
  }
  // The head's list ends with an atom, the empty list most often.
  if (g->type != ATOM) return compiled_hands_on(top, args, fresh, g, ge);
  Trail.top = reinterpret_cast<char*>(top);
  return head_match(g->value.atom == args->value.atom);
}

// unify_head for a head compiled to code (database/prhead.h): the same, by
// a walk that takes each argument by its kind, tests the trail's room once
// for the bindings it makes itself, and hands whatever its kinds do not
// cover to the general walk before binding anything for it.
__attribute__((always_inline)) inline head_result unify_compiled_walk(
    const head_code* code, NODEPTR args, subst_cell* fresh,
    const goal_args& goal) {
  if (static_cast<uintptr_t>(Trail.end - Trail.top) <
      uintptr_t{code->bindings} * TRAIL_ENTRY_SIZE * NATIVE_FACTOR)
    return unify_head(args, fresh, goal);
  return unify_compiled_args(*code, args, fresh, goal);
}
// unify_compiled_walk, called.
head_result unify_compiled_head(const head_code* code, NODEPTR args,
                                subst_cell* fresh, const goal_args& goal);
