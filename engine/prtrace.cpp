// prtrace: ports, the command keys, ancestors, and the stack overflow
// report that may list them.
//
// A port prints the goal at the head of GoalList in the environment of
// ParentFrame, the frame whose body holds that goal list.
#include "engine/prtrace.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/pralloc.h"
#include "core/pratom.h"
#include "core/prbind.h"
#include "database/prconsult.h"
#include "engine/prlush.h"
#include "host/prconsole.h"
#include "host/prweb.h"
#include "printer/prprint.h"

int16_t TraceLevel;
int16_t TraceVisible;
int16_t SavedTraceVisible;
control_frame* SkipFrame;
jmp_buf* StackRecovery;
control_frame* ReverseFrame;
int16_t TraceNoPrompt;
int16_t ReverseTraceMode;

constexpr int ANCESTOR_PAGE_LINES = 25;
// Native bytes of a deterministic frame: the fields every frame has.
constexpr size_t COMMON_FRAME_BYTES = offsetof(control_frame, alternative);

static control_frame* control_end() {
  return reinterpret_cast<control_frame*>(ControlStack.end);
}

static void show_help() {
  static const char* const lines[] = {
      "type:\n",
      "Enter to see next step\n",
      "2 to increase the trace details\n",
      "1 to return to normal trace details\n",
      "a to abort trace and execution\n",
      "n to abort trace but continue execution\n",
      "s to step over current goal \n",
      "P to come back to parent goal\n",
      "B to backtrack\n",
      "U to trace without prompt\n",
      "please retype your command:",
  };
  for (const char* line : lines)
    print_console(line);
}

static bool can_reverse() {
  ReverseFrame = ParentFrame;
  return reinterpret_cast<char*>(ReverseFrame) >= ControlStack.base &&
         ReverseFrame->frame_type != DETERMINISTIC && ReverseTraceMode;
}

// Reads command keys until one is understood.
static port_answer trace_prompt(bool step_over) {
  if (TraceNoPrompt) {
    print_console("\n");
    return PORT_CONTINUE;
  }
  for (;;) {
    int key = read_key();
    print_console("\n");
    switch (key) {
      case '\n':
      case '\r':
        SkipFrame = control_end();
        return PORT_CONTINUE;
      case '1':
      case '2':
        TraceLevel = static_cast<int16_t>(key - '0');
        return PORT_CONTINUE;
      case 'B':
        return PORT_BACKTRACK;
      case 'P':
        if (can_reverse()) return PORT_REVERSE;
        print_console("Cannot reverse step just here\n");
        print_console("Please retype your command:");
        break;
      case 'U':
        TraceNoPrompt = 1;
        return PORT_CONTINUE;
      case 'n':
      case 'a':
      case -1:  // the input has ended: nothing can steer the trace any more
        TraceLevel = 0;
        TraceVisible = 0;
        return key == 'n' ? PORT_CONTINUE : PORT_ABORT;
      case 's':
        if (step_over) {
          SkipFrame = ParentFrame;
          SavedTraceVisible = TraceVisible;
          TraceVisible = 0;
        }
        return PORT_CONTINUE;
      default:
        show_help();
        break;
    }
  }
}

static void print_goal(NODEPTR goal_list, subst_cell* env) {
  if (goal_list->type == PAIR)
    print_molecule(&goal_list->value.list->head, env);
}

// The page's port events (host/prweb.h): while web_ports_on(), every port
// is told, shown or not, with the call's identity and the goal's text
// taken from the printer. Natively web_ports_on() is false, and all of
// this is left out.
constexpr size_t PORT_TEXT_SIZE = 600;
static char PortText[PORT_TEXT_SIZE];
static bool TreeQuery;  // the query runs as a tree (begin_tree_query)

static void tell_port(int port, NODEPTR goal_list, control_frame* body,
                      const char* file = nullptr, int32_t line = 0) {
  web_port_event e = {port,    body,     goal_list, nullptr,
                      nullptr, PortText, file,      line};
  if (body != QueryBase && body->parent != body) {
    e.up_body = body->parent;
    e.up_cell = body->goal_list;
  }
  if (!web_port(e) && TreeQuery) {
    // The page has enough: the query runs on untraced.
    TraceLevel = 0;
    TraceVisible = 0;
  }
}

#ifdef __EMSCRIPTEN__
// A text cut to PORT_TEXT_SIZE needs no more cells than that: a cell
// prints as one character at least.
#define CAPTURE(print)                        \
  do {                                        \
    begin_capture(PortText, sizeof PortText); \
    PrintCellBudget = PORT_TEXT_SIZE;         \
    print;                                    \
    PrintCellBudget = MAX_PRINT_CELLS;        \
    end_capture();                            \
  } while (0)
#else
#define CAPTURE(print) \
  do {                 \
    if (false) print;  \
  } while (0)
#endif

static void tell_goal(int port, NODEPTR goal_list, control_frame* body) {
  if (!web_ports_on() || goal_list->type != PAIR) return;
  CAPTURE(print_goal(goal_list, body->env));
  tell_port(port, goal_list, body);
}

// True when the goal at goal_list is the cut.
static bool calls_cut(NODEPTR goal_list, subst_cell* env) {
  static atom_entry* cut = find_atom("cut");
  NODEPTR goal = &goal_list->value.list->head;
  if (!deref_local(goal, env)) return false;
  return goal->type == ATOM && goal->value.atom == cut;
}

// After the Call of a cut: the calls whose alternatives it removes, as
// cut_alternatives finds them.
static void tell_cut(NODEPTR goal_list, control_frame* body) {
  if (!web_ports_on() || goal_list->type != PAIR ||
      !calls_cut(goal_list, body->env))
    return;
  for (control_frame* f = LastBack; f && f >= QueryBase && f >= body;
       f = f->previous_back) {
    PortText[0] = 0;
    tell_port(WEB_PORT_CUT, f->goal_list, f->parent);
  }
}

void tell_trying(const clause_record* c, NODEPTR goal_list,
                 control_frame* body) {
  if (!web_ports_on() || goal_list->type != PAIR) return;
  CAPTURE(print_clause(c));
  clause_origin origin = origin_of(c);
  tell_port(WEB_PORT_TRY, goal_list, body, origin.file, origin.line);
}

void tell_query(NODEPTR goal_list, subst_cell* env) {
  if (!web_ports_on()) return;
  CAPTURE(print_molecule(goal_list, env));
  web_port({WEB_PORT_QUERY, nullptr, nullptr, nullptr, nullptr, PortText,
            nullptr, 0});
}

void tell_answer(bool yes) {
  web_port({WEB_PORT_ANSWER, nullptr, nullptr, nullptr, nullptr,
            yes ? "yes" : "No", nullptr, 0});
}

static int16_t SavedLevel, SavedVisible, SavedStepVisible, SavedNoPrompt;

void begin_tree_query() {
  TreeQuery = true;
  SavedLevel = TraceLevel;
  SavedVisible = TraceVisible;
  SavedStepVisible = SavedTraceVisible;
  SavedNoPrompt = TraceNoPrompt;
  if (TraceLevel < 1) TraceLevel = 1;
  TraceVisible = 0;
  SavedTraceVisible = 0;
}

void end_tree_query() {
  if (!TreeQuery) return;
  TreeQuery = false;
  TraceLevel = SavedLevel;
  TraceVisible = SavedVisible;
  SavedTraceVisible = SavedStepVisible;
  TraceNoPrompt = SavedNoPrompt;
}

static port_answer show_port(const char* label, bool step_over) {
  if (!TraceVisible) return PORT_CONTINUE;
  print_output(label);
  print_goal(GoalList, ParentFrame->env);
  return trace_prompt(step_over);
}

static void end_step_over(bool reached) {
  if (!TraceVisible && reached) TraceVisible = SavedTraceVisible;
}

port_answer port_call() {
  tell_goal(WEB_PORT_CALL, GoalList, ParentFrame);
  tell_cut(GoalList, ParentFrame);
  return show_port(" Call ", true);
}

port_answer port_exit() {
  tell_goal(WEB_PORT_EXIT, GoalList, ParentFrame);
  end_step_over(SkipFrame >= ParentFrame);
  return show_port(" Exit ", false);
}

port_answer port_exit_body() {
  tell_goal(WEB_PORT_EXIT_BODY, GoalList, ParentFrame);
  end_step_over(SkipFrame >= ParentFrame);
  return show_port("...exit ", false);
}

port_answer port_redo() {
  tell_goal(WEB_PORT_REDO, GoalList, ParentFrame);
  end_step_over(SkipFrame > ParentFrame);
  return show_port(" Redo ", true);
}

port_answer port_again() {
  tell_goal(WEB_PORT_AGAIN, GoalList, ParentFrame);
  return show_port(" Again ", true);
}

static bool newer_than_choice(const control_frame* f) {
  return f > LastBack && f > QueryBase;
}

static void print_fail(NODEPTR goal_list, subst_cell* env) {
  if (is_nil(goal_list)) return;
  print_output(" Fail ");
  print_goal(goal_list, env);
  print_output("\n");
}

// The Fail of every goal that fails, as port_fail shows them when nothing
// is hidden.
static void tell_fail() {
  if (!web_ports_on()) return;
  NODEPTR goal_list = GoalList;
  control_frame* parent = ParentFrame;
  for (;;) {
    if (!is_nil(goal_list)) tell_goal(WEB_PORT_FAIL, goal_list, parent);
    if (!newer_than_choice(parent)) return;
    goal_list = parent->goal_list;
    parent = parent->parent;
  }
}

void port_fail() {
  tell_fail();
  NODEPTR goal_list = GoalList;
  control_frame* parent = ParentFrame;
  // A pending step-over ends at the first ancestor back at SkipFrame's level.
  while (!TraceVisible && newer_than_choice(parent)) {
    goal_list = parent->goal_list;
    parent = parent->parent;
    if (SkipFrame >= parent) {
      TraceVisible = SavedTraceVisible;
      break;
    }
  }
  end_step_over(parent <= SkipFrame);
  if (!TraceVisible) return;
  print_fail(goal_list, parent->env);
  while (newer_than_choice(parent)) {
    goal_list = parent->goal_list;
    parent = parent->parent;
    print_fail(goal_list, parent->env);
  }
}

void print_undefined(const atom_entry* atom) {
  if (web_ports_on() && GoalList->type == PAIR) {
    CAPTURE(print_output(atom->name));
    tell_port(WEB_PORT_UNDEFINED, GoalList, ParentFrame);
  }
  print_output(" Undefined ");
  print_output(atom->name);
  print_output("\n");
}

void print_trying(const clause_record* c) {
  print_output("Trying rule ");
  print_clause(c);
}

// A whole frame below the control-stack top, at a frame's alignment.
static bool stacked_frame(const control_frame* f) {
  const char* p = reinterpret_cast<const char*>(f);
  return p >= ControlStack.base && p + COMMON_FRAME_BYTES <= ControlStack.top &&
         reinterpret_cast<uintptr_t>(p) % alignof(control_frame) == 0;
}

// True when the parents lead down from `frame` to the query's own frame.
// It fails when the stacks have been emptied for a new query: a stack
// overflow while that query is read finds the registers still naming frames
// of the last query, whose storage now holds other records.
static bool ancestors_known(const control_frame* frame) {
  if (!stacked_frame(QueryBase) || QueryBase->parent != QueryBase) return false;
  while (frame != QueryBase) {
    if (frame < QueryBase || !stacked_frame(frame)) return false;
    if (frame->parent >= frame) return false;
    frame = frame->parent;
  }
  return true;
}

void print_ancestors(control_frame* frame) {
  CurrentOutput = stdout;
  print_console("Ancestors of current goal:\n");
  print_console("\n");
  if (!ancestors_known(frame)) return;
  int lines = 1;
  if (frame == NewFrame) {
    lines = 2;
    print_molecule(GoalList, CurrentEnv);
    print_console("\n");
  }
  while (frame != QueryBase) {
    print_molecule(frame->goal_list, frame->parent->env);
    print_console("\n");
    frame = frame->parent;
    if (lines == ANCESTOR_PAGE_LINES) {
      lines = 1;
      if (!ask_more()) break;
    } else {
      ++lines;
    }
  }
}

void stack_overflow(const char* zone_name) {
  show_overflow(zone_name);
  print_console("Stack dump?(y/n)");
  if (read_yes()) print_ancestors(ParentFrame);
  // At a terminal the top level abandons the query (top_level).
  if (StackRecovery) longjmp(*StackRecovery, 1);
  host_stop();
  host_exit(1);
}
