// prbind: reading and binding terms. A term is always read as a molecule,
// a node with the environment of its variables; a variable's value is found
// by walking the bindings of substitution cells, and every binding is
// recorded on the trail so that backtracking can undo it. Unification,
// which is built on these, is the engine's (engine/prunify.h); the printer
// and the copier need only these.
#pragma once
#include <cstdint>

#include "core/pralloc.h"

extern NODEPTR DerefNode;
extern subst_cell* DerefEnv;

// Binding chains are never longer than the cells there are; a longer walk
// can only come from stale temporary terms and is cut off.
constexpr uint32_t MAX_DEREF_STEPS = 1u << 18;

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

// Binds the cell to the value molecule and trails it, where the trail's
// room has been tested: the binding of the loop's fast paths.
inline void bind_in_room(subst_cell* cell, NODEPTR value, subst_cell* env) {
  cell->env = env;
  cell->bound = value;
  *place_trail_entry() = cell;
}

// Unbinds every cell trailed since the mark and lowers the trail to it.
inline void undo_trail(subst_cell** mark) {
  subst_cell** top = reinterpret_cast<subst_cell**>(Trail.top);
  subst_cell** p = mark;
  for (; top - p >= 8; p += 8) {  // eight a round: backtracking undoes many
    for (int i = 0; i < 8; ++i)
      p[i]->bound = nullptr;
  }
  for (; p < top; ++p)
    (*p)->bound = nullptr;
  Trail.top = reinterpret_cast<char*>(mark);
}

inline subst_cell** trail_top() {
  return reinterpret_cast<subst_cell**>(Trail.top);
}
