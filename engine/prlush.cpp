// prlush: the resolution loop and the top level.
#include "engine/prlush.h"

#include <unistd.h>

#include "core/pralloc.h"
#include "core/pratom.h"
#include "database/prindex.h"
#include "engine/prtrace.h"
#include "engine/prunify.h"
#include "host/prconsole.h"
#include "host/prerror.h"
#include "host/prsignal.h"
#include "host/prweb.h"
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

// Places the frame of a successful call of the goal at goal_list, made in
// the body of parent, with the substitution and trail tops taken at the
// call, at the top of the control stack, whose room has been tested.
__attribute__((always_inline)) inline control_frame* place_frame(
    uint16_t type, NODEPTR goal_list, control_frame* parent, subst_cell* env,
    subst_cell** trail_mark) {
  auto* f = reinterpret_cast<control_frame*>(ControlStack.top);
  ControlStack.top += native_size(frame_size(type));
  f->parent = parent;
  f->goal_list = goal_list;
  f->env = env;
  f->frame_type = type;
  if (type != DETERMINISTIC) {
    f->previous_back = LastBack;
    f->trail_mark = trail_mark;
    LastBack = f;
  }
  return f;
}

// place_frame, where a full control stack ends the program.
static control_frame* push_frame(uint16_t type, NODEPTR goal_list,
                                 control_frame* parent, subst_cell* env,
                                 subst_cell** trail_mark) {
  if (!control_room(frame_size(type))) stack_overflow("control stack");
  return place_frame(type, goal_list, parent, env, trail_mark);
}

// The goal a call is about: its predicate, and its argument list read in
// its environment.
struct goal_view {
  atom_entry* predicate;  // null after a message when the goal has none
  NODEPTR args;
  subst_cell* env;
};

// What view_goal found for the goal of a list cell of the heap whose goal
// is written out (not a variable) with an atom for its predicate, kept in
// the cell's shadow (HeapShadow) by the first call of the goal: neither
// changes again. A null predicate: nothing is kept.
struct goal_note {
  atom_entry* predicate;
  NODEPTR args;
};
static_assert(sizeof(goal_note) <= sizeof(pair));

// The goal read afresh; a goal written out is noted when its cell has a
// shadow.
[[gnu::noinline]] static goal_view read_goal(NODEPTR goal_list, subst_cell* env,
                                             goal_note* note) {
  NODEPTR goal = &goal_list->value.list->head;
  bool written = goal->type != VAR;
  bool bound = deref_local(goal, env);
  goal_view v = {nullptr, nullptr, env};
  if (goal->type != PAIR) {
    v.args = NilNode;
    if (!bound)
      show_message("A variable can't be used as a predicate\n");
    else if (goal->type == ATOM)
      v.predicate = goal->value.atom;
  } else {
    v.args = &goal->value.list->tail;
    NODEPTR functor = &goal->value.list->head;
    written = written && functor->type != VAR;
    if (!deref_local(functor, env)) {
      show_message("A variable can't be used as a predicate\n");
      return v;
    }
    if (functor->type != ATOM) {
      show_message("Predicate not atom\n");
      return v;
    }
    v.predicate = functor->value.atom;
  }
  if (note && written && v.predicate) *note = {v.predicate, v.args};
  return v;
}

// Inlined into the loop, where every goal passes through it: a goal noted
// before costs a test and two loads.
__attribute__((always_inline)) inline goal_view view_goal(NODEPTR goal_list,
                                                          subst_cell* env) {
  auto* note = reinterpret_cast<goal_note*>(heap_shadow(goal_list->value.list));
  if (note && note->predicate) [[likely]]
    return {note->predicate, note->args, env};
  return read_goal(goal_list, env, note);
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

void reset_stacks() {
  // No query frame survives: a stack dump from here to the next init_query
  // has no ancestors to list.
  QueryBase = nullptr;
  ControlStack.top = ControlStack.base;
  SubstStack.top = SubstStack.base;
  undo_trail(reinterpret_cast<subst_cell**>(Trail.base));
}

// A permanent clause whose first argument is a variable and whose second
// argument has a key (KEYED_VAR) cannot match a goal whose
// second argument is another constant or of another kind: its try binds
// the variable, then fails on the second argument's first step. It is
// passed over only while the trail has room for that one binding, so the
// try could not have overflowed. The keys are read from the nodes.
static inline bool second_arg_clashes(const clause_record* c,
                                      const goal_args& goal) {
  if (goal.list->type != PAIR || trail_full()) return false;
  NODEPTR other = &goal.list->value.list->tail;
  subst_cell* other_env = goal.env;
  if (walk(other, other_env) || other->type != PAIR) return false;
  other = &other->value.list->head;
  if (walk(other, other_env)) return false;  // unbound: it would be bound
  const node& own = c->args->value.list->tail.value.list->head;
  if (own.type == ATOM)
    return other->type != ATOM || other->value.atom != own.value.atom;
  if (own.type == INT)
    return other->type != INT || other->value.integer != own.value.integer;
  // A list opening with an atom.
  if (other->type != PAIR) return true;
  NODEPTR first = &other->value.list->head;
  if (walk(first, other_env)) return false;
  return first->type != ATOM ||
         first->value.atom != own.value.list->head.value.atom;
}

// A clause whose first argument is a different constant than the goal's,
// or of another type, or a list opening with another atom than the goal's
// list (its functor: (plus U V) against (times A B)), cannot match, and its
// try fails at once without the unification. This changes nothing that can
// be seen: the try fails either way, at its first step and before any
// binding, and only successful unifications are counted. The keys are read
// from the nodes themselves, which imodify may have rewritten.
static inline bool first_arg_clashes(const clause_record* c,
                                     const goal_args& goal) {
  uint16_t type = c->first_type;
  if (type != goal.first_type) {
    if (type == ATOM_LIST && goal.first_type == PAIR) {
      const node& functor = c->args->value.list->head.value.list->head;
      NODEPTR other = &goal.first->value.list->head;
      subst_cell* other_env = goal.first_env;
      if (walk(other, other_env)) return false;  // unbound: it would be bound
      return other->type != ATOM || other->value.atom != functor.value.atom;
    }
    if (type == KEYED_VAR) return second_arg_clashes(c, goal);
    return type != VAR && goal.first_type != VAR;
  }
  // Constants of one type are compared; lists and variables pass.
  if (type == PAIR) return false;
  if (type == INT)
    return c->args->value.list->head.value.integer != goal.first->value.integer;
  if (type == ATOM)
    return c->args->value.list->head.value.atom != goal.first->value.atom;
  return false;
}

// The clause a goal whose first argument is a list cell tries first: the
// chain less the clauses list_skip counts, whose tries would fail at
// once and print nothing below trace level 2.
static inline clause_record* pass_constant_clauses(clause_record* c,
                                                   uint8_t count) {
  for (; count > 0; --count)
    c = c->next;
  return c;
}

// True when the untraced loop finds the goal's candidates through the
// predicate's index: its chain is indexed, the goal's first argument has a
// key, and the substitution stack has room for the chain's largest
// environment, so that every try passed over would have failed at the first
// argument, before any binding and without an overflow. Nothing of this
// changes while one goal's clauses are tried: the call and each failed try
// find the same answer.
template <bool TRACED>
__attribute__((always_inline)) inline bool goes_by_index(
    const atom_entry* predicate, const goal_args& goal) {
  return !TRACED && uses_index(predicate) && has_key(goal.first_type) &&
         subst_room(index_of(predicate)->max_env);
}

// The candidate after c, a candidate of an indexed chain for the goal's
// key: the clause the loop tries next when a try of c fails.
__attribute__((always_inline)) inline clause_record* candidate_after(
    clause_record* c, const goal_args& goal) {
  const clause_index& ci = *index_of(c);
  return next_candidate(ci.predicate, c, ci, key_value(goal.first),
                        goal.first_type);
}

// True when backtracking into a choice frame that tried c goes on by the
// index: c is in an indexed chain the untraced loop goes by for the goal
// (goes_by_index) and is a candidate of the goal's key. c's chain is the
// one its next leads along, whichever predicate the goal names now, and
// the chain's index gives the clauses of that walk that do not clash.
// Otherwise the walk goes on from c's next: c has been removed from its
// chain since it was tried, or its key or the goal's has been rewritten.
template <bool TRACED>
__attribute__((always_inline)) inline bool resumes_by_index(
    const clause_record* c, const goal_args& goal) {
  if (TRACED || !c->in_index || !has_key(goal.first_type)) return false;
  const clause_index& ci = *index_of(c);
  return goes_by_index<TRACED>(ci.predicate, goal) &&
         candidate_holds(ci, key_value(goal.first), goal.first_type);
}

// The goal list after its first goal. A cell that is no longer a list cell
// (it belonged to a temporary clause that clean_temp dropped, and the
// storage has been reused) is returned as it is; call refuses it.
static inline NODEPTR rest_of_goals(NODEPTR cell) {
  return cell->type == PAIR ? &cell->value.list->tail : cell;
}

// The builtins the untraced loop runs inline, as inline_op numbers them.
enum inline_op : uint8_t {
  NOT_INLINE = 0,
  OP_IPLUS,
  OP_IMINUS,
  OP_IMULT,
  OP_ILESS,
  OP_ILEQ,
  OP_CUT,
  OP_FAIL,
};

void mark_inline_builtins() {
  static const struct {
    const char* name;
    inline_op op;
  } rows[] = {{"iplus", OP_IPLUS}, {"iminus", OP_IMINUS}, {"imult", OP_IMULT},
              {"iless", OP_ILESS}, {"ileq", OP_ILEQ},     {"cut", OP_CUT},
              {"fail", OP_FAIL}};
  for (const auto& row : rows)
    if (atom_entry* atom = find_atom(row.name); atom && is_builtin_atom(atom))
      atom->inline_op = row.op;
}

// How an inline builtin ended: it failed, it succeeded (a comparison that
// held), it succeeded with its integer result already bound or matched and
// the room for its frame already tested, or the case is one for its
// routine.
enum inline_result : int {
  INLINE_FAIL,
  INLINE_SUCCESS,
  INLINE_RESULT_MADE,
  INLINE_ROUTINE,
};

// The next argument of an inline builtin, read as the routines read it:
// the list cell walked, its head walked, with cell the unbound cell the
// walk reached or null at a non-variable. False when the list ends. A
// goal's argument list is nearly always a list cell already: it is tested
// first.
__attribute__((always_inline)) inline bool inline_arg(NODEPTR& list,
                                                      subst_cell*& env,
                                                      NODEPTR& arg,
                                                      subst_cell*& cell) {
  if (list->type != PAIR) [[unlikely]] {
    walk(list, env);
    if (list->type != PAIR) return false;
  }
  arg = &list->value.list->head;
  subst_cell* arg_env = env;
  cell = walk(arg, arg_env);
  list = &list->value.list->tail;
  return true;
}

// OP (iplus, iminus, imult, iless or ileq) on two integers, with the result
// of the first three unified with an unbound variable or an integer.
// Anything else (a missing or mistyped argument, a result of another kind,
// too little room for the result node, the frame or the trail entry) is
// left to the routine, which reports, fails or overflows as it always does.
// The result node and the trail entry are made as the routine makes them,
// and a made result (INLINE_RESULT_MADE) leaves room for the call's frame.
template <inline_op OP>
__attribute__((always_inline)) inline inline_result run_inline_arith(
    NODEPTR list, subst_cell* env) {
  NODEPTR a, b, out;
  subst_cell* cell;
  if (!inline_arg(list, env, a, cell) || a->type != INT) return INLINE_ROUTINE;
  if (!inline_arg(list, env, b, cell) || b->type != INT) return INLINE_ROUTINE;
  if constexpr (OP == OP_ILESS)
    return int_less(a->value.integer, b->value.integer) ? INLINE_SUCCESS
                                                        : INLINE_FAIL;
  if constexpr (OP == OP_ILEQ)
    return int_less_or_equal(a->value.integer, b->value.integer)
               ? INLINE_SUCCESS
               : INLINE_FAIL;
  // The out argument: an unbound variable (cell, which the routine binds)
  // or an integer.
  if (!inline_arg(list, env, out, cell)) return INLINE_ROUTINE;
  // The routines' own arithmetic.
  int32_t value = int_arith(OP == OP_IPLUS    ? INT_PLUS
                            : OP == OP_IMINUS ? INT_MINUS
                                              : INT_TIMES,
                            a->value.integer, b->value.integer);
  if (!cell && out->type != INT) return INLINE_ROUTINE;
  // Room for the result node and then the call's frame.
  if (!control_room_native(native_size(NODE_SIZE) +
                           native_size(DETERMINISTIC_FRAME_SIZE)) ||
      (cell && trail_full()))
    return INLINE_ROUTINE;
  auto* result = reinterpret_cast<NODEPTR>(ControlStack.top);
  ControlStack.top += native_size(NODE_SIZE);
  result->type = INT;
  result->value.integer = value;
  // An integer already there is matched against the node, which stays
  // until backtracking releases it, as the routine leaves it.
  if (!cell)
    return out->value.integer == value ? INLINE_RESULT_MADE : INLINE_FAIL;
  // The trail's room was tested above.
  bind_in_room(cell, result, reinterpret_cast<subst_cell*>(SubstStack.base));
  return INLINE_RESULT_MADE;
}

// True when the goal list rest starts with the atom cut and the control
// stack has room for two deterministic frames: the frame of the inline
// comparison just run and the cut's. A cut as a list cell, or a variable
// bound to one, is called as any goal is.
__attribute__((always_inline)) inline bool cut_follows(NODEPTR rest) {
  if (rest->type != PAIR) return false;
  NODEPTR next = &rest->value.list->head;
  return next->type == ATOM && next->value.atom->inline_op == OP_CUT &&
         control_room_native(2 * native_size(DETERMINISTIC_FRAME_SIZE));
}

// The cut of the body of parent, which is the query's frame or above it,
// for the builtin's routine (cut_alternatives) and the loop's inline cut
// alike: drops every choice frame at or above parent, which is at or above
// the query's frame too. The addresses are compared as numbers, so that the
// null that ends the chain is below every frame.
static inline void cut_in_body(control_frame* parent) {
  control_frame* back = LastBack;
  auto bottom = reinterpret_cast<uintptr_t>(parent);
  while (reinterpret_cast<uintptr_t>(back) >= bottom)
    back = back->previous_back;
  LastBack = back;
}

// ParentFrame is the query's frame or above it whenever a query runs.
void cut_alternatives() {
  cut_in_body(ParentFrame >= QueryBase ? ParentFrame : QueryBase);
}

// Resumes the choice frame f, for backtrack (LastBack) and reverse_step
// (ReverseFrame) alike: restores the state of its call and reads its goal
// again (CurrentPredicate, GoalArgs, GoalEnv), sets ND_builtin_next_nodeptr
// (null for a clause frame, whose goal may be a builtin now if it was in a
// dropped temporary clause; the state the routine left for a builtin
// frame) and takes the frame off the chain of choice frames. False, with
// nothing but the call's state restored, when the goal-list cell is no
// longer a list cell or no longer holds a goal that can be called.
static bool resume_choice(control_frame* f) {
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
  if (!CurrentPredicate) return false;
  if (f->frame_type == ND_CLAUSE) {
    ND_builtin_next_nodeptr = nullptr;
  } else {
    PR_ASSERT(f->frame_type == ND_BUILTIN, "prlush", ND_BUILTIN_ASSERT_LINE);
    ND_builtin_next_nodeptr = f->alternative.next_nodeptr;
  }
  LastBack = f->previous_back;
  return true;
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

// The loop's macros, each used in run_loop alone and undefined after it.
//
// SYNC_REGISTERS(): writes the loop's locals back to GoalList, ParentFrame,
// CurrentEnv (always the running body's frame's), NewFrame and
// UnificationCount.
#define SYNC_REGISTERS()             \
  do {                               \
    GoalList = goals;                \
    ParentFrame = parent;            \
    CurrentEnv = parent->env;        \
    NewFrame = new_frame;            \
    UnificationCount = unifications; \
  } while (0)

// OVERFLOW(name): reports an overflow the loop found itself and ends the
// program, with the registers written back for the listing of ancestors.
#define OVERFLOW(zone_name)    \
  do {                         \
    SYNC_REGISTERS();          \
    stack_overflow(zone_name); \
  } while (0)

// PUSH_FRAME(type): pushes the frame of the call just made, which becomes
// new_frame (the newest frame already when its push overflows).
#define PUSH_FRAME(type)                                            \
  do {                                                              \
    new_frame = reinterpret_cast<control_frame*>(ControlStack.top); \
    if (!control_room(frame_size(type))) OVERFLOW("control stack"); \
    place_frame(type, goals, parent, new_env, mark);                \
  } while (0)

// TRY_HEAD(retry, next): pushes the environment of clause and unifies its
// head with the goal; on success goes to head_unified, on failure undoes
// the try and goes to retry with next as the clause. A full trail is
// reported here.
#define TRY_HEAD(retry, next)                                      \
  do {                                                             \
    new_env = subst_top();                                         \
    mark = trail_top();                                            \
    subst_alloc(clause->env_size);                                 \
    if (head_result unified =                                      \
            clause->plain_head                                     \
                ? unify_plain_head(clause->args, new_env, walked)  \
            : clause->simple_head                                  \
                ? unify_simple_head(clause->args, new_env, walked) \
                : unify_head(clause->args, new_env, walked);       \
        unified != HEAD_MATCH) {                                   \
      if (unified == HEAD_TRAIL_FULL) OVERFLOW("trail");           \
      undo_trail(mark);                                            \
      SubstStack.top = reinterpret_cast<char*>(new_env);           \
      clause = (next);                                             \
      goto retry;                                                  \
    }                                                              \
    goto head_unified;                                             \
  } while (0)

// LEAVE(code): returns code through the loop's one exit.
#define LEAVE(code)  \
  do {               \
    result = (code); \
    goto leave;      \
  } while (0)

// PORT(call): in the traced loop at trace level 1 or more, writes the
// registers back, runs the port and goes where its answer sends the loop.
#define PORT(call)                \
  if (TRACED && TraceLevel > 0) { \
    SYNC_REGISTERS();             \
    switch (call) {               \
      case PORT_ABORT:            \
        LEAVE(LUSH_ABORT);        \
      case PORT_BACKTRACK:        \
        goto backtrack;           \
      case PORT_REVERSE:          \
        goto reverse_step;        \
      default:                    \
        break;                    \
    }                             \
  }

// CHECK_SIGNAL(): one load and a branch while no signal is caught. Ctrl-C
// at the terminal abandons the query as the tracer's abandon key does; any
// other signal ends the session in take_interrupt.
#define CHECK_SIGNAL()              \
  if (PendingSignal) [[unlikely]] { \
    SYNC_REGISTERS();               \
    if (take_interrupt()) {         \
      TraceLevel = 0;               \
      TraceVisible = 0;             \
      LEAVE(LUSH_ABORT);            \
    }                               \
  }

// The loop comes in two copies: run_loop<true> visits the ports and shows
// clause tries as the trace settings ask; run_loop<false> runs while the
// trace is off and reverse mode unset, tests neither, and runs a few
// builtins itself (inline_builtin). Only a builtin can change the trace
// settings while it runs: after one does, the untraced loop hands over to
// run_loop<true>.
//
// The loop keeps its registers in locals, which stay in machine registers.
// GoalList, ParentFrame, CurrentEnv, NewFrame and UnificationCount are
// written back only where something else reads them: before a builtin
// routine runs, before a port (the traced loop also at every call), before
// an overflow found by the loop is reported, and at the one exit, leave.
// The builtins, the ports and the overflow report read them, and none of
// them changes them. The clause being tried or just entered, the new
// environment and the trail mark live in locals alone: CurrentClause,
// NewEnv and TrailMark give them their values for the start of a query.
//
// The steps, by label (every label of the loop):
//   succeeded     a call has succeeded: run the body of the clause entered
//   fact_done     a fact or a builtin has succeeded: the Exit port
//   body_done     a clause body is finished: the ...exit port
//   next_goal     the next goal of the running body, or its end
//   call          a goal is called: its predicate found; builtins go to
//                 inline_builtin or call_builtin, user predicates to
//                 try_candidate when the index finds the goal's clauses,
//                 else to try_clause
//   resume        after backtrack or reverse_step: the goal read again, on
//                 to call_builtin or try_clause
//   try_clause    one clause of the chain tried: head unification, the
//                 next clause on failure
//   try_candidate the same for the clauses the index gives (untraced loop
//                 only), the next candidate on failure
//   head_unified  a head has unified: its frame, then succeeded
//   inline_builtin  iplus, iminus, imult, iless, ileq, cut and fail run
//                 here (untraced loop only), other cases by the routine; a
//                 comparison that holds and the cut written after it run
//                 in one step
//   call_builtin  a builtin routine runs, then
//   builtin_done  its result: succeed, fail, quit, error or abandon
//   builtin_succeeded  (in builtin_done) the frame of a builtin that
//                 succeeded, from inline_builtin too
//   backtrack     back to the newest choice frame: the next clause or
//                 candidate, or the redo of a builtin with more answers
//   stale_goal    a choice frame's goal cannot be read again: abandon
//   reverse_step  the tracer's P command: the current clause's call again
//   leave         the one exit: registers written back, stacks emptied
//                 when the query is abandoned
// A caught signal is looked for at call and at backtrack (CHECK_SIGNAL);
// a cut run in one step with the comparison before it leaves it to the
// next call.
//
// Each copy is a function of its own, not inlined into lush, so that the
// compiler allocates its registers for the loop alone.
template <bool TRACED>
__attribute__((noinline)) static int16_t run_loop(int entry) {
  int16_t code;
  int16_t result;
  bool abandon = false;  // the stacks are emptied at leave
  bool resumed;          // a choice frame's goal can be called again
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
  inline_result arith;  // of an inline arithmetic builtin
  uint32_t unifications = UnificationCount;
  if (entry == BUILTIN_RETURNED) {
    code = PendingCode;
    goto builtin_done;
  }
  if (entry != START_QUERY) goto backtrack;

succeeded:
  if (!is_nil(clause->body)) {
    goals = clause->body;
    parent = new_frame;
    goto call;
  }
  goals = new_frame->goal_list;
fact_done:  // goals is the cell of the goal that succeeded
  PORT(port_exit());
  goals = rest_of_goals(goals);
  goto next_goal;

body_done:
  goals = parent->goal_list;
  parent = parent->parent;
  PORT(port_exit_body());
  goals = rest_of_goals(goals);

next_goal:
  if (is_nil(goals)) {
    if (parent != query_base) goto body_done;
    LEAVE(LUSH_SUCCESS);
  }

call:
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
    if (!TRACED && goal.predicate->inline_op) goto inline_builtin;
    ND_builtin_next_nodeptr = nullptr;
    goto call_builtin;
  }
  clause = goal.predicate->definition.clauses;
  if (TRACED && !clause && TraceLevel > 0) print_undefined(goal.predicate);
  walked = walk_goal_args(goal.args, goal.env);
  if (walked.first_type == PAIR) {
    if (!TRACED || TraceLevel < 2)
      clause = pass_constant_clauses(clause, goal.predicate->list_skip);
  } else if (goes_by_index<TRACED>(goal.predicate, walked)) {
    clause = first_candidate(goal.predicate, key_value(walked.first),
                             walked.first_type);
    goto try_candidate;
  }
  goto try_clause;

resume:  // after backtrack: CurrentPredicate, GoalArgs and GoalEnv restored
  goal = {CurrentPredicate, GoalArgs, GoalEnv};
  if (is_builtin_atom(goal.predicate)) goto call_builtin;

try_clause:
  if (!clause || !clause_alive(clause)) goto backtrack;
  if (TRACED && TraceLevel >= 2 && TraceVisible) print_trying(clause);
  // A skipped try overflows where the environment push would have.
  if (!subst_room(clause->env_size)) OVERFLOW("substitution stack");
  if (first_arg_clashes(clause, walked)) {
    clause = clause->next;
    goto try_clause;
  }
  TRY_HEAD(try_clause, clause->next);

try_candidate:  // untraced, going by the index: every candidate is alive
  if (!clause) goto backtrack;
  if (!subst_room(clause->env_size)) OVERFLOW("substitution stack");
  if (first_arg_clashes(clause, walked)) {  // a var clause's second key
    clause = candidate_after(clause, walked);
    goto try_candidate;
  }
  TRY_HEAD(try_candidate, candidate_after(clause, walked));

head_unified:
  ++unifications;
  if (!clause->next && (!TRACED || !ReverseTraceMode)) {
    PUSH_FRAME(DETERMINISTIC);
  } else {
    PUSH_FRAME(ND_CLAUSE);
    new_frame->alternative.clause = clause;
  }
  goto succeeded;

inline_builtin:
  switch (goal.predicate->inline_op) {
    case OP_FAIL:
      goto backtrack;
    case OP_CUT:
      cut_in_body(parent);
      new_env = subst_top();
      goto builtin_succeeded;
    case OP_ILESS:
      arith = run_inline_arith<OP_ILESS>(goal.args, goal.env);
      break;
    case OP_ILEQ:
      arith = run_inline_arith<OP_ILEQ>(goal.args, goal.env);
      break;
    case OP_IPLUS:
      arith = run_inline_arith<OP_IPLUS>(goal.args, goal.env);
      break;
    case OP_IMINUS:
      arith = run_inline_arith<OP_IMINUS>(goal.args, goal.env);
      break;
    default:
      arith = run_inline_arith<OP_IMULT>(goal.args, goal.env);
      break;
  }
  switch (arith) {
    case INLINE_FAIL:
      goto backtrack;
    case INLINE_SUCCESS:
      new_env = subst_top();
      if (NODEPTR rest = &goals->value.list->tail; cut_follows(rest)) {
        // The comparison's frame and the cut's, each the frame
        // builtin_succeeded would push, with the room for both tested at
        // once (without it, the cut is called as any goal is, and the same
        // test overflows there). The cut's call has the same substitution
        // top as the comparison's.
        place_frame(DETERMINISTIC, goals, parent, new_env, mark);
        cut_in_body(parent);
        clause = NilClause;
        new_frame = place_frame(DETERMINISTIC, rest, parent, new_env, mark);
        goals = &rest->value.list->tail;
        goto next_goal;
      }
      goto builtin_succeeded;
    case INLINE_RESULT_MADE:
      // As builtin_succeeded and fact_done, the frame's room known: goals
      // is the list cell call found it to be.
      new_env = subst_top();
      clause = NilClause;
      new_frame = place_frame(DETERMINISTIC, goals, parent, new_env, mark);
      goals = &goals->value.list->tail;
      goto next_goal;
    default:
      ND_builtin_next_nodeptr = nullptr;
      goto call_builtin;
  }

call_builtin:  // ND_builtin_next_nodeptr set: null for a first call
  SYNC_REGISTERS();
  note_goal(goal);
  new_env = subst_top();
  mark = trail_top();
  code = goal.predicate->definition.routine();

builtin_done:
  if (!TRACED && (TraceLevel > 0 || ReverseTraceMode)) {
    PendingCode = code;
    NewEnv = new_env;
    TrailMark = mark;
    LEAVE(LUSH_TRACING);
  }
  switch (code) {
    case BUILTIN_FAIL:
      goto backtrack;
    case BUILTIN_SUCCESS:
    builtin_succeeded:  // from inline_builtin too, with new_env set
      // As after a fact: NilClause has no body, and the frame's goal list
      // is goals, the cell of the goal that succeeded.
      clause = NilClause;
      PUSH_FRAME(DETERMINISTIC);
      goto fact_done;
    case BUILTIN_QUIT:
      LEAVE(LUSH_QUIT);
    case BUILTIN_ERROR:
      print_ancestors(NewFrame);
      abandon = true;
      LEAVE(LUSH_ABORT);
    case BUILTIN_ND_SUCCESS:
      clause = NilClause;
      PUSH_FRAME(ND_BUILTIN);
      new_frame->alternative.next_nodeptr = ND_builtin_next_nodeptr;
      goto succeeded;
    default:  // BUILTIN_ABORT
      abandon = true;
      LEAVE(LUSH_ABORT);
  }

backtrack:
  CHECK_SIGNAL();
  if (TRACED && TraceLevel > 0) port_fail();
  if (!LastBack) LEAVE(LUSH_FAIL);
  f = LastBack;
  resumed = resume_choice(f);
  goals = GoalList;
  parent = ParentFrame;
  if (!resumed) goto stale_goal;
  if (f->frame_type == ND_CLAUSE) {
    clause = f->alternative.clause;
    walked = walk_goal_args(GoalArgs, GoalEnv);
    if (resumes_by_index<TRACED>(clause, walked) &&
        !is_builtin_atom(CurrentPredicate)) {
      // As resume does, without the port of the traced loop.
      goal = {CurrentPredicate, GoalArgs, GoalEnv};
      clause = candidate_after(clause, walked);
      goto try_candidate;
    }
    clause = clause->next;
  }
  // Otherwise the redo of a builtin with more answers: its routine is
  // called again with the state node it left (and may give back the space
  // above it).
  PORT(port_redo());
  goto resume;

stale_goal:  // the frame's goal was in a dropped temporary clause
  abandon = true;
  LEAVE(LUSH_ABORT);

reverse_step:  // the same call again, with the clause it tried
  PR_ASSERT(ReverseTraceMode, "prlush", REVERSE_ASSERT_LINE);
  f = ReverseFrame;
  resumed = resume_choice(f);
  goals = GoalList;
  parent = ParentFrame;
  if (!resumed) goto stale_goal;
  if (f->frame_type == ND_CLAUSE) {
    clause = f->alternative.clause;
    walked = walk_goal_args(GoalArgs, GoalEnv);
  }
  PORT(port_again());
  goto resume;

leave:
  SYNC_REGISTERS();
  if (abandon) reset_stacks();
  return result;
}
#undef SYNC_REGISTERS
#undef OVERFLOW
#undef PUSH_FRAME
#undef TRY_HEAD
#undef LEAVE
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
  subst_alloc(static_cast<uint16_t>(VarCount * CELL_SIZE));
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

// Answers the query init_query prepared, of `count` variables: prints
// each solution and asks for more while choice frames remain. Returns false
// when the query quit.
static bool answer_query(int16_t count) {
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

jmp_buf* StackRecovery;

// What the query at the prompt took of the lasting zones: the marks before
// it was read and once it was read and its clause made (then read_done),
// and the count of atoms before it was read; and the current input, which
// reading the query changes for a while.
struct query_store {
  store_marks before;
  store_marks read;
  bool read_done;
  uint32_t atoms;
  pr_stream* input;
};
static query_store QueryStore;

// How one pass through the loop ended.
enum prompt_pass : int {
  PASS_ANSWERED,  // the query ended, the session goes on
  PASS_UNREAD,    // no query was read
  PASS_QUIT,
};

// Reads a query at the prompt and answers it. A stack overflow abandons it
// here when StackRecovery is set. Nothing set after setjmp is kept in a
// local.
static prompt_pass read_and_answer(bool recover) {
  jmp_buf recovery;
  if (setjmp(recovery) != 0) {
    StackRecovery = nullptr;
    if (!QueryStore.read_done) CurrentInput = QueryStore.input;
    flush_output_files();
    reset_stacks();
    unbind_all_cells();
    return PASS_ANSWERED;
  }
  if (recover) StackRecovery = &recovery;
  prompt_pass pass = PASS_UNREAD;
  if (read_query(&ConsoleInput)) {
    read_console_char();
    // The log holds the query before it runs, the files all it wrote
    // when it ends.
    flush_output_files();
    int16_t count = VarCount;
    init_query();
    QueryStore.read = mark_store();
    QueryStore.read_done = true;
    pass = answer_query(count) ? PASS_ANSWERED : PASS_QUIT;
  }
  StackRecovery = nullptr;
  return pass;
}

// Gives back the query's text when it made nothing lasting (top_level).
static void give_back_query() {
  const query_store& q = QueryStore;
  if (q.read_done && !store_unchanged(q.read)) return;
  give_back_store(q.before.heap,
                  AtomsMade == q.atoms ? q.before.strings : nullptr);
}

void top_level() {
  // A person at the keyboard gets the prompt back after a stack overflow.
  bool recover = isatty(STDIN_FILENO) || web_interactive();
  for (;;) {
    // Ctrl-C at the prompt, or while a query's read or More ? waited.
    if (PendingSignal) take_interrupt();
    start_query();
    QueryStore = {mark_store(), {}, false, AtomsMade, CurrentInput};
    print_prompt();
    prompt_pass pass = read_and_answer(recover);
    if (pass == PASS_QUIT) {
      flush_output_files();
      return;
    }
    give_back_query();
    if (pass == PASS_ANSWERED) {
      flush_output_files();
      continue;
    }
    // At the end of standard input there is nothing more to answer.
    if (ConsoleInput.ended && ConsoleInput.backs == 0) {
      print_console("Bye ...\n");
      return;
    }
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
