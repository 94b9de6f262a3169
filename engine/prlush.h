// prlush: the resolution loop and its registers.
//
// lush solves the goal list without recursing on the host stack: every
// successful call pushes a frame on the control stack (a choice frame when
// alternatives remain), every clause use an environment on the substitution
// stack, every binding a trail entry. Backtracking restores the three tops
// saved in LastBack. Every cell above the substitution stack's top is
// unbound, because a new environment and its trail mark are taken together
// and lowered together.
#pragma once
#include <cstdint>

#include "core/prterm.h"

enum lush_result : int16_t {
  LUSH_SUCCESS = 1,
  LUSH_FAIL = 2,
  LUSH_ABORT = 3,
  LUSH_QUIT = 4,
};

extern NODEPTR GoalList;            // current goal-list cell
extern control_frame* ParentFrame;  // frame whose body is running
extern subst_cell* CurrentEnv;      // environment of that body
// The goal a builtin routine is called for: its predicate (which the
// argument reports name), its argument list and that list's environment.
extern atom_entry* CurrentPredicate;
extern NODEPTR GoalArgs;
extern subst_cell* GoalEnv;
extern control_frame* NewFrame;   // frame most recently pushed
extern control_frame* LastBack;   // newest choice frame, or null
extern control_frame* QueryBase;  // the query's own frame
extern NODEPTR ND_builtin_next_nodeptr;
extern uint32_t UnificationCount;  // successful head unifications

// Marks the builtins the untraced loop runs inline (see inline_op); called
// once the builtins are registered.
void mark_inline_builtins();
// Mode 1 starts the query init_query prepared; any other mode backtracks
// for the next solution.
int16_t lush(int mode);
// Drops the choice frames at or above both ParentFrame and QueryBase.
void cut_alternatives();
// Empties the control and substitution stacks and undoes the whole trail.
void reset_stacks();
// Prepares the registers for the goal list in GoalList (a query the top
// level read, of VarCount variables).
void init_query();
