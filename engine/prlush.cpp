// prlush: the resolution loop and the top level.
#include "engine/prlush.h"

#include "core/pralloc.h"
#include "core/pratom.h"
#include "engine/prtrace.h"
#include "engine/prunify.h"
#include "host/prconsole.h"
#include "host/prerror.h"
#include "host/prsignal.h"
#include "printer/prprint.h"
#include "reader/prparse.h"

NODEPTR GoalList;
control_frame* ParentFrame;
subst_cell* CurrentEnv;
NODEPTR GoalArgs;
subst_cell* GoalEnv;
clause_record* CurrentClause;
subst_cell* NewEnv;
subst_cell** TrailMark;
control_frame* NewFrame;
control_frame* LastBack;
control_frame* QueryBase;
NODEPTR ND_builtin_next_nodeptr;
uint32_t UnificationCount;

constexpr int ND_BUILTIN_ASSERT_LINE = 963;
constexpr int REVERSE_ASSERT_LINE = 987;
constexpr int LUSH_RETURN_LINE = 320;

static subst_cell* subst_top() {
  return reinterpret_cast<subst_cell*>(SubstStack.top);
}

// The charged size of a frame of the type.
static inline uint32_t frame_size(uint16_t type) {
  return type == DETERMINISTIC ? DETERMINISTIC_FRAME_SIZE : CHOICE_FRAME_SIZE;
}

// Pushes the frame of a successful call of the goal at goal_list, made in
// the body of parent, with the substitution and trail tops taken at the
// call.
__attribute__((always_inline)) inline control_frame* push_frame(
    uint16_t type, NODEPTR goal_list, control_frame* parent, subst_cell* env,
    subst_cell** trail_mark) {
  bool choice = type != DETERMINISTIC;
  auto* f = static_cast<control_frame*>(control_alloc(frame_size(type)));
  f->parent = parent;
  f->goal_list = goal_list;
  f->env = env;
  f->frame_type = type;
  if (choice) {
    f->previous_back = LastBack;
    f->trail_mark = trail_mark;
    LastBack = f;
  }
  return f;
}

// The goal a call is about: its predicate, and its argument list read in
// its environment.
struct goal_view {
  atom_entry* predicate;  // null after a message when the goal has none
  NODEPTR args;
  subst_cell* env;
};

// Inlined into the loop, where every goal passes through it.
__attribute__((always_inline)) inline goal_view view_goal(NODEPTR goal_list,
                                                          subst_cell* env) {
  NODEPTR goal = &goal_list->value.list->head;
  bool bound = deref_local(goal, env);
  goal_view v = {nullptr, nullptr, env};
  if (goal->type != PAIR) {
    v.args = NilNode;
    if (!bound)
      show_message("A variable can't be used as a predicate\n");
    else if (goal->type == ATOM)
      v.predicate = goal->value.atom;
    return v;
  }
  v.args = &goal->value.list->tail;
  NODEPTR functor = &goal->value.list->head;
  if (!deref_local(functor, env)) {
    show_message("A variable can't be used as a predicate\n");
    return v;
  }
  if (functor->type != ATOM) {
    show_message("Predicate not atom\n");
    return v;
  }
  v.predicate = functor->value.atom;
  return v;
}

// Sets CurrentPredicate, GoalArgs and GoalEnv for the goal at GoalList.
static inline void note_goal(const goal_view& v) {
  CurrentPredicate = v.predicate;
  GoalArgs = v.args;
  GoalEnv = v.env;
}

atom_entry* goal_predicate() {
  goal_view v = view_goal(GoalList, CurrentEnv);
  note_goal(v);
  return v.predicate;
}

void cut_alternatives() {
  while (LastBack && LastBack >= QueryBase && LastBack >= ParentFrame)
    LastBack = LastBack->previous_back;
}

void reset_stacks() {
  // No query frame survives: a stack dump from here to the next init_query
  // has no ancestors to list.
  QueryBase = nullptr;
  ControlStack.top = ControlStack.base;
  SubstStack.top = SubstStack.base;
  undo_trail(reinterpret_cast<subst_cell**>(Trail.base));
}

// A clause whose first argument is a different constant than the goal's,
// or of another type, cannot match, and its try fails at once without the
// unification. This changes nothing that can be seen: the try fails either
// way, and only successful unifications are counted.
static inline bool first_arg_clashes(const clause_record* c,
                                     const goal_args& goal) {
  uint16_t type = c->first_type;
  if (type != goal.first_type) return type != VAR && goal.first_type != VAR;
  const node& own = c->args->value.list->head;
  if (type == ATOM) return own.value.atom != goal.first->value.atom;
  if (type == INT) return own.value.integer != goal.first->value.integer;
  return false;
}

// The clause a goal whose first argument is a list cell tries first: the
// chain less the clauses index_clauses counted, whose tries would fail at
// once and print nothing below trace level 2.
static inline clause_record* pass_constant_clauses(clause_record* c,
                                                   uint8_t count) {
  for (; count > 0; --count)
    c = c->next;
  return c;
}

// The goal list after its first goal. A cell that is no longer a list cell
// (it belonged to a temporary clause that clean_temp dropped, and the
// storage has been reused) is returned as it is; C1 refuses it.
static inline NODEPTR rest_of_goals(NODEPTR cell) {
  return cell->type == PAIR ? &cell->value.list->tail : cell;
}

// Restores the state of a choice frame's call (steps B2 and B3). The
// predicate is null when the goal-list cell is no longer a list cell.
static void resume_frame(control_frame* f) {
  ParentFrame = f->parent;
  CurrentEnv = ParentFrame->env;
  GoalList = f->goal_list;
  if (GoalList->type == PAIR)
    goal_predicate();
  else
    CurrentPredicate = nullptr;
  ControlStack.top = reinterpret_cast<char*>(f);
  SubstStack.top = reinterpret_cast<char*>(f->env);
  TrailMark = f->trail_mark;
  undo_trail(TrailMark);
}

// Writes the loop's own copies of the registers back to the globals. The
// environment of the running body is always its frame's, so the loop keeps
// no copy of CurrentEnv.
#define SYNC_REGISTERS()             \
  do {                               \
    GoalList = goals;                \
    ParentFrame = parent;            \
    CurrentEnv = parent->env;        \
    NewFrame = new_frame;            \
    UnificationCount = unifications; \
  } while (0)

// Reports an overflow found by the loop itself, with the registers as the
// listing of ancestors reads them.
#define OVERFLOW(zone_name)    \
  do {                         \
    SYNC_REGISTERS();          \
    stack_overflow(zone_name); \
  } while (0)

// Pushes the frame of the call just made, which becomes new_frame; that is
// the newest frame already when its push overflows.
#define PUSH_FRAME(type)                                            \
  do {                                                              \
    new_frame = reinterpret_cast<control_frame*>(ControlStack.top); \
    if (!control_room(frame_size(type))) OVERFLOW("control stack"); \
    push_frame(type, goals, parent, new_env, mark);                 \
  } while (0)

// Runs a port; jumps where its answer sends the loop.
#define PORT(call)                \
  if (TRACED && TraceLevel > 0) { \
    SYNC_REGISTERS();             \
    switch (call) {               \
      case PORT_ABORT:            \
        return LUSH_ABORT;        \
      case PORT_BACKTRACK:        \
        goto backtrack;           \
      case PORT_REVERSE:          \
        goto reverse_step;        \
      default:                    \
        break;                    \
    }                             \
  }

// A signal caught since the last look costs one load and a branch. Ctrl-C
// at the terminal abandons the query as the tracer's abandon key does;
// any other signal ends the session in take_interrupt.
#define CHECK_SIGNAL()                     \
  if (PendingSignal) [[unlikely]] {        \
    SYNC_REGISTERS();                      \
    if (take_interrupt()) {                \
      TraceLevel = 0;                      \
      TraceVisible = 0;                    \
      return LUSH_ABORT;                   \
    }                                      \
  }

// How run_loop starts: the query init_query prepared, backtracking for the
// next solution, or the end of a builtin's call (with PendingCode) when an
// untraced loop has handed the rest of the query to a traced one.
enum loop_entry : int {
  START_QUERY = 1,
  NEXT_SOLUTION = 0,
  BUILTIN_RETURNED = 2,
};
// What run_loop<false> returns when a builtin has turned tracing on.
constexpr int16_t LUSH_TRACING = 0;
static int16_t PendingCode;

// The loop comes in two copies: run_loop<true> visits the ports and shows
// clause tries as the trace settings ask; run_loop<false> runs while the
// trace is off and reverse mode unset, and tests neither. Only a builtin
// can change them while it runs: after one does, it hands over to
// run_loop<true>.
//
// The loop keeps its registers in locals, which stay in machine registers.
// GoalList, ParentFrame, CurrentEnv, NewFrame and UnificationCount are
// written back only where something else reads them: before a builtin
// runs, before a port (the traced loop also at every call), before an
// overflow found by the loop is reported, and when the loop returns. The
// builtins, the ports and the overflow report read them, and none of them
// changes them. The clause being tried or just entered, the new
// environment and the trail mark live in locals alone: CurrentClause,
// NewEnv and TrailMark give them their values for the start of a query.
template <bool TRACED>
static int16_t run_loop(int entry) {
  int16_t code;
  control_frame* f;
  NODEPTR goals = GoalList;
  control_frame* parent = ParentFrame;
  control_frame* const query_base = QueryBase;
  clause_record* clause = CurrentClause;  // being tried, then just entered
  control_frame* new_frame = NewFrame;
  subst_cell* new_env = NewEnv;
  subst_cell** mark = TrailMark;
  goal_view goal = {nullptr, NilNode, nullptr};
  goal_args walked = {};
  uint32_t unifications = UnificationCount;
  if (entry == BUILTIN_RETURNED) {
    code = PendingCode;
    goto builtin_done;
  }
  if (entry != START_QUERY) goto backtrack;

succeeded:  // A: a call has succeeded, or the query starts
  if (!is_nil(clause->body)) {
    // A2: run the body of the clause just entered
    goals = clause->body;
    parent = new_frame;
    goto call;
  }
  // A1: a fact or a builtin has succeeded
  goals = new_frame->goal_list;
fact_done:  // A1 with goals already the cell of the goal
  PORT(port_exit());
  goals = rest_of_goals(goals);
  goto next_goal;

body_done:  // R1: the body of ParentFrame is finished
  goals = parent->goal_list;
  parent = parent->parent;
  PORT(port_exit_body());
  goals = rest_of_goals(goals);

next_goal:  // R2
  if (parent != query_base && is_nil(goals)) goto body_done;
  if (is_nil(goals)) {
    SYNC_REGISTERS();
    return LUSH_SUCCESS;
  }

call:  // C1
  CHECK_SIGNAL();
  if (TRACED) SYNC_REGISTERS();
  if (goals->type != PAIR) {
    // A body or query whose tail is not a list: nothing further to read.
    show_message("The tail is not a list");
    code = BUILTIN_ABORT;
    goto builtin_done;
  }
  goal = view_goal(goals, parent->env);
  PORT(port_call());
  if (!goal.predicate) {
    code = BUILTIN_ABORT;
    goto builtin_done;
  }
  if (is_builtin_atom(goal.predicate)) {
    ND_builtin_next_nodeptr = nullptr;
    goto call_builtin;
  }
  // C2
  clause = goal.predicate->definition.clauses;
  if (TRACED && !clause && TraceLevel > 0) print_undefined(goal.predicate);
  walked = walk_goal_args(goal.args, goal.env);
  if (walked.first_type == PAIR && (!TRACED || TraceLevel < 2))
    clause = pass_constant_clauses(clause, goal.predicate->list_skip);
  goto try_clause;

resume:  // C3, with CurrentPredicate, GoalArgs and GoalEnv restored
  goal = {CurrentPredicate, GoalArgs, GoalEnv};
  if (is_builtin_atom(goal.predicate)) {
  call_builtin:
    SYNC_REGISTERS();
    note_goal(goal);
    new_env = subst_top();
    mark = trail_top();
    code = goal.predicate->definition.routine();
    goto builtin_done;
  }

try_clause:  // T1
  if (!clause || !clause_alive(clause)) goto backtrack;
  if (TRACED && TraceLevel >= 2 && TraceVisible) print_trying(clause);
  // A skipped try overflows where the environment push would have.
  if (!subst_room(clause->env_size)) OVERFLOW("substitution stack");
  if (first_arg_clashes(clause, walked)) {
    clause = clause->next;
    goto try_clause;
  }
  new_env = subst_top();
  mark = trail_top();
  subst_alloc(clause->env_size);
  if (int unified = unify_head(clause->args, new_env, walked); unified != 1) {
    if (unified == HEAD_TRAIL_FULL) OVERFLOW("trail");
    undo_trail(mark);
    SubstStack.top = reinterpret_cast<char*>(new_env);
    clause = clause->next;
    goto try_clause;
  }
  ++unifications;  // T5
  if (!clause->next && (!TRACED || !ReverseTraceMode)) {
    PUSH_FRAME(DETERMINISTIC);
  } else {
    PUSH_FRAME(ND_CLAUSE);
    new_frame->alternative.clause = clause;
  }
  goto succeeded;

builtin_done:  // D
  if (!TRACED && (TraceLevel > 0 || ReverseTraceMode)) {
    PendingCode = code;
    NewEnv = new_env;
    TrailMark = mark;
    SYNC_REGISTERS();
    return LUSH_TRACING;
  }
  switch (code) {
    case BUILTIN_FAIL:
      goto backtrack;
    case BUILTIN_SUCCESS:
      // As after a fact: NilClause has no body, and the frame's goal list
      // is GoalList.
      clause = NilClause;
      PUSH_FRAME(DETERMINISTIC);
      goto fact_done;
    case BUILTIN_QUIT:
      SYNC_REGISTERS();
      return LUSH_QUIT;
    case BUILTIN_ERROR:
      print_ancestors(NewFrame);
      reset_stacks();
      return LUSH_ABORT;
    case BUILTIN_ND_SUCCESS:
      clause = NilClause;
      PUSH_FRAME(ND_BUILTIN);
      new_frame->alternative.next_nodeptr = ND_builtin_next_nodeptr;
      goto succeeded;
    default:  // BUILTIN_ABORT
      SYNC_REGISTERS();
      reset_stacks();
      return LUSH_ABORT;
  }

backtrack:  // B1
  CHECK_SIGNAL();
  if (TRACED && TraceLevel > 0) port_fail();
  if (!LastBack) {
    SYNC_REGISTERS();
    return LUSH_FAIL;
  }
  f = LastBack;
  resume_frame(f);
  goals = GoalList;
  parent = ParentFrame;
  if (!CurrentPredicate) goto stale_goal;
  if (f->frame_type == ND_CLAUSE) {  // B4
    clause = f->alternative.clause->next;
    ND_builtin_next_nodeptr = nullptr;  // a stale goal may now be a builtin
    walked = walk_goal_args(GoalArgs, GoalEnv);
  } else {
    PR_ASSERT(f->frame_type == ND_BUILTIN, "prlush", ND_BUILTIN_ASSERT_LINE);
    ND_builtin_next_nodeptr = f->alternative.next_nodeptr;
  }
  LastBack = f->previous_back;  // B5
  PORT(port_redo());
  goto resume;

stale_goal:  // the frame's goal was in a dropped temporary clause
  SYNC_REGISTERS();
  reset_stacks();
  return LUSH_ABORT;

reverse_step:  // V1
  PR_ASSERT(ReverseTraceMode, "prlush", REVERSE_ASSERT_LINE);
  f = ReverseFrame;
  resume_frame(f);
  goals = GoalList;
  parent = ParentFrame;
  if (!CurrentPredicate) goto stale_goal;
  if (f->frame_type == ND_CLAUSE) {
    clause = f->alternative.clause;
    walked = walk_goal_args(GoalArgs, GoalEnv);
  } else
    ND_builtin_next_nodeptr = f->alternative.next_nodeptr;
  LastBack = f->previous_back;
  PORT(port_again());
  goto resume;
}
#undef PORT
#undef CHECK_SIGNAL

int16_t lush(int mode) {
  TraceNoPrompt = 0;
  int entry = mode == 1 ? START_QUERY : NEXT_SOLUTION;
  for (;;) {
    int16_t result = TraceLevel > 0 || ReverseTraceMode
                         ? run_loop<true>(entry)
                         : run_loop<false>(entry);
    if (result != LUSH_TRACING) return result;
    entry = BUILTIN_RETURNED;
  }
}

int read_query(pr_stream* stream) {
  pr_stream* saved = CurrentInput;
  CurrentInput = stream;
  NODEPTR query = read_clause(HEAP_ZONE);
  if (!query) {
    CurrentInput = saved;
    return 0;
  }
  copy_query_var_names();
  if (query->value.list->head.type == ATOM) {
    pair* wrapper = alloc_pair(CONTROL_ZONE);
    wrapper->head.type = PAIR;
    wrapper->head.value.list = query->value.list;
    wrapper->tail.type = ATOM;
    wrapper->tail.value.atom = NilAtom;
    query = alloc_node(CONTROL_ZONE);
    query->type = PAIR;
    query->value.list = wrapper;
  }
  GoalList = query;
  CurrentInput = saved;
  return 1;
}

void init_query() {
  QueryBase = ParentFrame = reinterpret_cast<control_frame*>(ControlStack.top);
  NewEnv = reinterpret_cast<subst_cell*>(SubstStack.base);
  TrailMark = trail_top();
  LastBack = nullptr;
  subst_alloc(static_cast<uint16_t>(VarCount * 8));
  CurrentClause = alloc_clause(HEAP_ZONE);
  CurrentClause->next = nullptr;
  set_clause_head(CurrentClause, NilNode);
  CurrentClause->body = GoalList;
  CurrentClause->env_size = 0;
  NewFrame = QueryBase;
  control_frame* f =
      push_frame(DETERMINISTIC, GoalList, ParentFrame, NewEnv, TrailMark);
  f->parent = f;
  f->env = reinterpret_cast<subst_cell*>(SubstStack.base);
}

static void start_query() {
  reset_stacks();
  SkipFrame = reinterpret_cast<control_frame*>(ControlStack.end);
}

// Answers one query: prints each solution and asks for more while choice
// frames remain. Returns false when the query quit.
static bool answer_query() {
  int16_t count = VarCount;
  init_query();
  int mode = 1;
  for (;;) {
    switch (lush(mode)) {
      case LUSH_SUCCESS:
        mode = 0;
        print_answer(count, reinterpret_cast<subst_cell*>(SubstStack.base));
        if (!LastBack || !ask_more()) return true;
        break;
      case LUSH_FAIL:
        print_console("No\n");
        return true;
      case LUSH_ABORT:
        return true;
      case LUSH_QUIT:
        print_console("Bye ...\n");
        return false;
      default:
        internal_error("prlush", LUSH_RETURN_LINE, "lush return");
    }
  }
}

void top_level() {
  for (;;) {
    // Ctrl-C at the prompt, or while a query's read or More ? waited.
    if (PendingSignal) take_interrupt();
    start_query();
    print_prompt();
    if (!read_query(&ConsoleInput)) {
      // At the end of standard input there is nothing more to answer.
      if (ConsoleInput.ended && ConsoleInput.backs == 0) {
        print_console("Bye ...\n");
        return;
      }
      continue;
    }
    read_console_char();
    // The log holds the query before it runs, the files all it wrote
    // when it ends.
    flush_output_files();
    bool going_on = answer_query();
    flush_output_files();
    if (!going_on) return;
  }
}

int run_initial_query(const char* name) {
  static pr_stream file;
  if (!open_stream(&file, name)) return 1;
  start_query();
  if (!read_query(&file)) fatal_error("Syntax error ini initial query");
  close_stream(&file);
  init_query();
  return lush(1) == LUSH_QUIT ? 0 : 1;
}
