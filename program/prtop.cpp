// prtop: the top level's dialogue: the prompt, the query read, its
// answers, and the give-back of what a query took of the lasting zones.
#include "program/prtop.h"

#include <unistd.h>

#include <csetjmp>

#include "core/pralloc.h"
#include "core/pratom.h"
#include "engine/prlush.h"
#include "engine/prtrace.h"
#include "host/prconsole.h"
#include "host/prerror.h"
#include "host/prsignal.h"
#include "host/prweb.h"
#include "printer/prprint.h"
#include "reader/prparse.h"

constexpr int LUSH_RETURN_LINE = 320;

// Reads a query from the stream into GoalList; 1 when one was read.
static int read_query(pr_stream* stream) {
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
        if (web_listening()) tell_answer(true);
        print_answer(count, reinterpret_cast<subst_cell*>(SubstStack.base));
        if (!LastBack || !ask_more()) return true;
        break;
      case LUSH_FAIL:
        if (web_listening()) tell_answer(false);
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
    end_tree_query();  // when the query ran as a tree
    if (!QueryStore.read_done) CurrentInput = QueryStore.input;
    flush_output_files();
    reset_stacks();
    unbind_all_cells();
    return PASS_ANSWERED;
  }
  if (recover) StackRecovery = &recovery;
  prompt_pass pass = PASS_UNREAD;
  bool read = read_query(&ConsoleInput);
  // The page may ask for the query to run as a tree (host/prweb.h).
  bool tree = web_tree_query();
  if (read) {
    read_console_char();
    // The log holds the query before it runs, the files all it wrote
    // when it ends.
    flush_output_files();
    int16_t count = VarCount;
    init_query();
    QueryStore.read = mark_store();
    QueryStore.read_done = true;
    if (tree) begin_tree_query();
    pass = answer_query(count) ? PASS_ANSWERED : PASS_QUIT;
    if (tree) end_tree_query();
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
