// prunify: unification of two molecules, and of a clause head with a goal,
// over the term access of core/prbind.h.
#pragma once
#include <cstdint>

#include "core/prbind.h"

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
