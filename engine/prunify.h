// prunify: dereferencing, binding, unification and the trail. A term is
// always read as a molecule, a node with the environment of its variables.
#pragma once
#include <cstdint>

#include "core/pralloc.h"

extern NODEPTR DerefNode;
extern subst_cell* DerefEnv;

// Binding chains are never longer than the cells there are; a longer walk
// can only come from stale temporary terms and is cut off.
constexpr uint32_t MAX_DEREF_STEPS = 1u << 18;
// A unification that visits more list cells than this (two cyclic terms)
// fails.
constexpr uint32_t MAX_UNIFY_STEPS = 10000000;

// The cell of a variable.
inline subst_cell* var_cell(const node* var, subst_cell* env) {
  return reinterpret_cast<subst_cell*>(reinterpret_cast<char*>(env) +
                                       (var->value.offset & VAR_OFFSET_MASK));
}

// Follows bindings from (n, env), moving n and env along: returns the
// unbound cell reached, or null when the molecule ends at a non-variable.
__attribute__((always_inline)) inline subst_cell* walk(NODEPTR& n,
                                                       subst_cell*& env) {
  // Most chains are one binding long or none: those are followed without
  // counting.
  if (n->type != VAR) return nullptr;
  subst_cell* cell = var_cell(n, env);
  if (!cell->bound) return cell;
  n = cell->bound;
  env = cell->env;
  for (uint32_t steps = 0; n->type == VAR;) {
    cell = var_cell(n, env);
    if (!cell->bound || ++steps > MAX_DEREF_STEPS) return cell;
    n = cell->bound;
    env = cell->env;
  }
  return nullptr;
}

// walk on the caller's own variables: false when (n, env) ends at an
// unbound variable.
inline bool deref_local(NODEPTR& n, subst_cell*& env) {
  return !walk(n, env);
}

// Follows bindings from (n, env). Returns 1 with DerefNode/DerefEnv at the
// first non-variable, or 0 with them at the unbound variable reached.
inline int dereference(NODEPTR n, subst_cell* env) {
  bool bound = deref_local(n, env);
  DerefNode = n;
  DerefEnv = env;
  return bound ? 1 : 0;
}

// Binds the variable's cell to the value molecule and trails it; returns 1.
inline int bind(NODEPTR var, subst_cell* var_env, NODEPTR value,
                subst_cell* value_env) {
  subst_cell* cell = var_cell(var, var_env);
  cell->env = value_env;
  cell->bound = value;
  *trail_alloc() = cell;
  return 1;
}

// Unbinds every cell trailed since the mark and lowers the trail to it.
inline void undo_trail(subst_cell** mark) {
  subst_cell** top = reinterpret_cast<subst_cell**>(Trail.top);
  subst_cell** p = mark;
  for (; top - p >= 8; p += 8) {  // eight a round: backtracking undoes many
    for (int i = 0; i < 8; ++i) p[i]->bound = nullptr;
  }
  for (; p < top; ++p)
    (*p)->bound = nullptr;
  Trail.top = reinterpret_cast<char*>(mark);
}

inline subst_cell** trail_top() {
  return reinterpret_cast<subst_cell**>(Trail.top);
}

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

// What unify_head returns besides 0 and 1: the trail filled up. The
// binding that found it full is made and every earlier one is trailed;
// nothing follows it. The caller reports the overflow.
constexpr int HEAD_TRAIL_FULL = 2;

// unify of a clause head's argument list, read in the environment pushed
// for it just now, with a goal's argument list; the same result, bindings
// and trail, but a trail overflow is left to the caller (HEAD_TRAIL_FULL).
int unify_head(NODEPTR args, subst_cell* fresh, const goal_args& goal);
