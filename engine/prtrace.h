// prtrace: the tracer. The resolution loop calls a port at each step while
// TraceLevel is above 0; a port prints its line (unless a step-over hides
// it) and reads a one-key command. It also lists the ancestors of a goal.
#pragma once
#include <csetjmp>
#include <cstdint>

#include "core/prterm.h"

extern int16_t TraceLevel;           // >0 ports visited, >=2 clause tries shown
extern int16_t TraceVisible;         // port lines shown
extern int16_t SavedTraceVisible;    // TraceVisible when a step-over began
extern control_frame* SkipFrame;     // frame whose body holds the stepped goal
extern control_frame* ReverseFrame;  // chosen by the P command
extern int16_t TraceNoPrompt;        // U: print ports without asking
extern int16_t ReverseTraceMode;     // every clause call leaves a choice frame

// What a port tells the loop.
enum port_answer : int16_t {
  PORT_ABORT = 0,  // abandon the query
  PORT_CONTINUE = 1,
  PORT_BACKTRACK = 2,  // B: fail the goal now
  PORT_REVERSE = 3,    // P: re-run the call of the current clause
};

port_answer port_call();
port_answer port_exit();
port_answer port_exit_body();  // "...exit": a clause body is finished
port_answer port_redo();
port_answer port_again();
// Prints the failing goal and the ancestors that fail with it.
void port_fail();
// " Undefined <name>".
void print_undefined(const atom_entry* atom);
// "Trying rule <clause>".
void print_trying(const clause_record* c);
// The page's port events (host/prweb.h), for what the ports above do not
// tell: the clause tried for the goal at goal_list in the body of frame
// body (at every trace level), and the query that begins. Natively there
// is nothing to tell: they are called only while web_ports_on().
void tell_trying(const clause_record* c, NODEPTR goal_list,
                 control_frame* body);
void tell_query(NODEPTR goal_list, subst_cell* env);
// The query's answer, "yes" or "No" (called while web_listening()).
void tell_answer(bool yes);
// A query the page runs as a tree (web_tree_query): traced with no port
// shown and no key asked, until the page has enough ports; the trace
// settings are put back at its end (end_tree_query does nothing when no
// such query runs).
void begin_tree_query();
void end_tree_query();
// Lists the goals from `frame` up to the query, asking "More ?" every 25.
void print_ancestors(control_frame* frame);
// Where stack_overflow (core/pralloc.h) goes back to after its report and
// dialogue, or null when the overflow ends the session: the top level sets
// it around each query it reads and answers when a person is at the
// keyboard (program/prtop.h).
extern jmp_buf* StackRecovery;
