// prlush: the resolution loop, its registers, and the top level.
//
// lush solves the goal list without recursing on the host stack: every
// successful call pushes a frame on the control stack (a choice frame when
// alternatives remain), every clause use an environment on the substitution
// stack, every binding a trail entry. Backtracking restores the three tops
// saved in LastBack. Every cell above the substitution stack's top is
// unbound, because a new environment and its trail mark are taken together
// and lowered together.
#pragma once
#include <csetjmp>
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
extern NODEPTR GoalArgs;            // argument list of the current goal
extern subst_cell* GoalEnv;         // environment of the current goal
// The query's clause, environment and trail mark, which init_query sets
// for lush to start from; lush keeps its own copies as it runs.
extern clause_record* CurrentClause;
extern subst_cell* NewEnv;
extern subst_cell** TrailMark;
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
// The predicate of the goal at GoalList, setting CurrentPredicate, GoalArgs
// and GoalEnv; null (after a message for a variable or non-atom functor)
// when it has none.
atom_entry* goal_predicate();
// Drops the choice frames at or above both ParentFrame and QueryBase.
void cut_alternatives();
// Empties the control and substitution stacks and undoes the whole trail.
void reset_stacks();
// Reads a query from the stream into GoalList; 1 when one was read.
int read_query(struct pr_stream* stream);
// Prepares the registers for the goal list in GoalList.
void init_query();
// The interactive loop; returns when a query quits.
//
// A query read at the prompt that made nothing lasting gives back what
// reading it took: when it ends (answered, failed, abandoned, interrupted)
// with the heap, string zone and temp zone where they stood once it had
// been read and its clause made, the heap top goes back to where it stood
// before the query was read, and so does the string zone top unless
// reading the query created an atom. A query that could not be read gives
// its text back the same way.
//
// With standard input a terminal (or the page's interactive option, see
// host/prweb.h), an overflow of the control stack, trail or substitution
// stack abandons the query after its report and dialogue: every file is
// written out, the stacks are emptied, every cell is unbound and the prompt
// comes back; an overflow while the query was read leaves the current
// input as it was. Elsewhere it ends the session.
void top_level();
// Where an overflow of the stacks goes back to, or null when it ends the
// session (stack_overflow, engine/prtrace.cpp).
extern jmp_buf* StackRecovery;
// Runs the first query of the file; 0 when it quit.
int run_initial_query(const char* name);
