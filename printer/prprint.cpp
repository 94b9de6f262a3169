// prprint: the term printers.
#include "printer/prprint.h"

#include <cstdio>
#include <cstring>

#include "core/pralloc.h"
#include "core/pratom.h"
#include "core/prbind.h"
#include "host/prconsole.h"
#include "host/prerror.h"
#include "reader/prparse.h"

constexpr int VARNAME_LINE = 58;
constexpr int MOLECULE_TYPE_LINE = 172;
constexpr int DISPLAY_TYPE_LINE = 296;

// Cells left for the print in progress; a print that runs out writes "..."
// once and stops.
static uint32_t CellsLeft;
static bool Elided;
uint32_t PrintCellBudget = MAX_PRINT_CELLS;

static bool out_of_room(int depth) {
  if (!Elided && CellsLeft > 0 && depth < MAX_TERM_DEPTH) {
    --CellsLeft;
    return false;
  }
  Elided = true;
  return true;
}

static int put_text(const char* text) {
  return print_output(text);
}

// "%f" of a real, formatted in FormatBuffer when it fits; a huge real may
// need more room than a small FormatBuffer has.
constexpr int REAL_TEXT_SIZE = 320;  // sign, 309 digits, point, 6 decimals

static int put_real(double value) {
  int length = snprintf(FormatBuffer, FormatBufferSize, "%f", value);
  if (length < FormatBufferSize) return put_text(FormatBuffer);
  char text[REAL_TEXT_SIZE];
  snprintf(text, sizeof text, "%f", value);
  return put_text(text);
}

// Atoms, numbers and strings, the same in both printers. Strings and names
// are written straight, so one longer than FormatBuffer still prints whole.
static int print_atomic(const node* n) {
  switch (n->type) {
    case ATOM:
      return put_text(n->value.atom->name);
    case STRING: {
      int count = put_text("\"");
      count += put_text(n->value.string);
      return count + put_text("\"");
    }
    case INT:
      return put_text(format_text("%ld", static_cast<long>(n->value.integer)));
    case REAL:
      return put_real(*n->value.real);
    default:
      return -1;
  }
}

const char* variable_text(const node* var, const subst_cell* env) {
  return format_text("_%d_%ld", var_number(var),
                     static_cast<long>(env_index(env)));
}

void print_prompt() {
  print_console("?-");
}

// A term instance is cyclic exactly when a list molecule occurs inside
// itself: along its own tail chain, or on the path of nested lists that
// leads to it. Brent's test finds either repetition within a few rounds of
// the cycle: the tail chain against a mark moved to steps 1, 2, 4, ..., and
// the nesting path against PathMarks[k], the list at nesting level 2^k of
// the path being printed. A repeated list is written as "...".
constexpr int PATH_MARKS = 15;
static_assert((1 << (PATH_MARKS - 1)) > MAX_TERM_DEPTH, "a mark per level");
static molecule PathMarks[PATH_MARKS];

static bool same_molecule(const molecule& m, NODEPTR n, subst_cell* env) {
  return m.node == n && m.env == env;
}

static int floor_log2(int n) {
  int k = 0;
  while (n >>= 1)
    ++k;
  return k;
}

// True when the list (n, env) at nesting level `level` (from 1) repeats the
// path's mark; records it as the mark when the level is a power of two.
static bool repeats_on_path(NODEPTR n, subst_cell* env, int level) {
  if (level >= 2 && same_molecule(PathMarks[floor_log2(level - 1)], n, env))
    return true;
  if ((level & (level - 1)) == 0) PathMarks[floor_log2(level)] = {n, env};
  return false;
}

// A list being printed: the cell whose head is being written, and the
// tail chain's mark for Brent's test.
struct open_list {
  NODEPTR cell;
  subst_cell* env;
  molecule mark;
  uint32_t power;
  uint32_t steps;
};
// The lists open around the term being written; list k + 1 is at nesting
// level k + 1. Only a list below MAX_TERM_DEPTH writes its elements, so no
// more are ever open.
static open_list OpenLists[MAX_TERM_DEPTH];

static int print_leaf(NODEPTR n, subst_cell* env) {
  switch (n->type) {
    case VAR:
      return put_text(variable_text(n, env));
    case CLAUSE:
      return put_text("<clause>");
    default: {
      int count = print_atomic(n);
      if (count < 0)
        internal_error("prprint", MOLECULE_TYPE_LINE, "unknown type");
      return count;
    }
  }
}

// The next element of the innermost open list, after its "(" or after the
// element before it: true with (*n, *env) the element to write, false when
// the list has been closed ("...)" once out of room).
static bool next_element(int open, int* count, NODEPTR* n, subst_cell** env) {
  open_list& list = OpenLists[open - 1];
  if (out_of_room(open)) {
    *count += put_text("...)");
    return false;
  }
  *n = &list.cell->value.list->head;
  *env = list.env;
  return true;
}

// Goes on with the innermost open list once the element at its cell has
// been written: true with (*n, *env) its next element, false when the list
// is closed.
static bool after_element(int open, int* count, NODEPTR* n, subst_cell** env) {
  open_list& list = OpenLists[open - 1];
  dereference(&list.cell->value.list->tail, list.env);
  NODEPTR tail = DerefNode;
  subst_cell* tail_env = DerefEnv;
  if (is_nil(tail)) {
    *count += put_text(")");
    return false;
  }
  if (tail->type != PAIR) {
    *count += put_text("|");
    if (!Elided) *count += print_leaf(tail, tail_env);
    *count += put_text(")");
    return false;
  }
  if (same_molecule(list.mark, tail, tail_env)) {
    *count += put_text(" ...)");
    return false;
  }
  list.cell = tail;
  list.env = tail_env;
  if (++list.steps == list.power) {
    list.mark = {tail, tail_env};
    list.power *= 2;
    list.steps = 0;
  }
  *count += put_text(" ");
  return next_element(open, count, n, env);
}

// Writes (n, env), heads before tails, over the explicit stack of open
// lists, so the host stack stays flat however deep the term.
static int print_term(NODEPTR n, subst_cell* env) {
  int count = 0;
  int open = 0;
  for (;;) {
    if (!Elided) {
      dereference(n, env);
      n = DerefNode;
      env = DerefEnv;
      if (n->type != PAIR) {
        count += print_leaf(n, env);
      } else if (repeats_on_path(n, env, open + 1)) {
        count += put_text("...");
      } else {
        count += put_text("(");
        OpenLists[open++] = {n, env, {n, env}, 1, 0};
        if (next_element(open, &count, &n, &env)) continue;
        --open;
      }
    }
    for (;;) {
      if (open == 0) return count;
      if (after_element(open, &count, &n, &env)) break;
      --open;
    }
  }
}

static void start_walk() {
  CellsLeft = PrintCellBudget;
  Elided = false;
}

int16_t print_molecule(NODEPTR n, subst_cell* env) {
  start_walk();
  return static_cast<int16_t>(print_term(n, env));
}

int16_t print_molecule_on_console(NODEPTR n, subst_cell* env) {
  FILE* saved = CurrentOutput;
  CurrentOutput = stdout;
  int16_t count = print_molecule(n, env);
  CurrentOutput = saved;
  return count;
}

// A stored list or clause being written. A list's elements are written
// at the list's depth + 1, a clause's head at its depth + 1.
enum skeleton_step : uint8_t {
  LIST_ELEMENT,  // the element at cell is written; the rest of the list
  LIST_TAIL,     // the tail after "|" is written; ")"
  CLAUSE_HEAD,   // the head is written; the body, then the line end
};

struct open_skeleton {
  NODEPTR cell;                 // LIST_ELEMENT: the pair whose head was written
  const clause_record* clause;  // CLAUSE_HEAD
  int depth;
  skeleton_step step;
  bool line_end;  // a clause's body: its ")" is followed by a line feed
};

// Each open entry is deeper than the one below it, a list writes its
// elements only below MAX_TERM_DEPTH, and a clause adds two levels.
constexpr int OPEN_SKELETONS = MAX_TERM_DEPTH + 4;
static open_skeleton OpenSkeletons[OPEN_SKELETONS];
static int OpenCount;

static bool open_skeleton_entry(open_skeleton entry) {
  if (OpenCount == OPEN_SKELETONS) {
    Elided = true;
    return false;
  }
  OpenSkeletons[OpenCount++] = entry;
  return true;
}

// Closes the innermost entry with its text.
static int close_entry(const char* text) {
  int count = put_text(text);
  if (OpenSkeletons[--OpenCount].line_end) count += put_text("\n");
  return count;
}

// The element of the innermost open list at its cell: true with *n the
// element to write; false after the list was closed with "...)".
static bool skeleton_element(int* count, NODEPTR* n) {
  open_skeleton& list = OpenSkeletons[OpenCount - 1];
  if (out_of_room(list.depth)) {
    *count += close_entry("...)");
    return false;
  }
  *n = &list.cell->value.list->head;
  return true;
}

// Opens the list at n (its "(" written) at the depth; true with *n its
// first element.
static bool open_list_at(NODEPTR list, int depth, bool line_end, int* count,
                         NODEPTR* n) {
  if (!open_skeleton_entry({list, nullptr, depth, LIST_ELEMENT, line_end}))
    return false;
  return skeleton_element(count, n);
}

// Opens the clause (its "(" written) one level below *depth: true with *n
// and *depth its head.
static bool open_clause(const clause_record* c, int* count, NODEPTR* n,
                        int* depth) {
  *count += put_text("(");
  if (!open_skeleton_entry({nullptr, c, *depth + 1, CLAUSE_HEAD, false}))
    return false;
  *n = c->head;
  *depth += 2;
  return true;
}

// Starts the skeleton n at the depth: true with *n and *depth the term to
// write next, false when n is written whole (or nothing is left to write).
static bool skeleton_start(int* count, NODEPTR* n, int* depth) {
  if (Elided) return false;
  check_pointer(*n);
  switch ((*n)->type) {
    case VAR:
      *count += put_text(format_text("_%d", var_number(*n)));
      return false;
    case PAIR:
      *count += put_text("(");
      if (!open_list_at(*n, *depth, false, count, n)) return false;
      *depth += 1;
      return true;
    case CLAUSE:
      return open_clause((*n)->value.clause, count, n, depth);
    default: {
      int written = print_atomic(*n);
      if (written < 0)
        internal_error("prprint", DISPLAY_TYPE_LINE, "unknown type");
      *count += written;
      return false;
    }
  }
}

// Goes on with the innermost entry once the term it waited for is written:
// true with *n and *depth the next term to write, false when the entry is
// closed.
static bool skeleton_resume(int* count, NODEPTR* n, int* depth) {
  open_skeleton& top = OpenSkeletons[OpenCount - 1];
  switch (top.step) {
    case LIST_TAIL:
      *count += close_entry(")");
      return false;
    case CLAUSE_HEAD: {
      const clause_record* c = top.clause;
      if (is_nil(c->body) || c->body->type != PAIR) {
        *count += put_text(")");
        --OpenCount;
        *count += put_text("\n");
        return false;
      }
      int body_depth = top.depth + 1;
      --OpenCount;
      if (!open_list_at(c->body, body_depth, true, count, n)) return false;
      *depth = body_depth + 1;
      return true;
    }
    default:  // LIST_ELEMENT
      break;
  }
  NODEPTR tail = &top.cell->value.list->tail;
  check_pointer(tail);
  if (is_nil(tail)) {
    *count += close_entry(")");
    return false;
  }
  *depth = top.depth + 1;
  if (tail->type != PAIR) {
    *count += put_text("|");
    top.step = LIST_TAIL;
    *n = tail;
    return true;
  }
  top.cell = tail;
  if (!skeleton_element(count, n)) return false;
  *count += put_text(" ");
  return true;
}

// Writes the skeleton *n at the depth, heads before tails, over the
// explicit stack of open entries, until every entry is closed.
static int skeleton(int count, NODEPTR n, int depth) {
  for (;;) {
    if (skeleton_start(&count, &n, &depth)) continue;
    for (;;) {
      if (OpenCount == 0) return count;
      if (skeleton_resume(&count, &n, &depth)) break;
    }
  }
}

int16_t display_node(NODEPTR n) {
  start_walk();
  OpenCount = 0;
  return static_cast<int16_t>(skeleton(0, n, 0));
}

int16_t print_clause(const clause_record* c) {
  start_walk();
  OpenCount = 0;
  int count = 0;
  NODEPTR n;
  int depth = -1;
  if (!open_clause(c, &count, &n, &depth)) return static_cast<int16_t>(count);
  return static_cast<int16_t>(skeleton(count, n, depth));
}

int16_t print_clause_chain(const clause_record* c) {
  int count = 0;
  for (; c; c = c->next)
    count += print_clause(c);
  return static_cast<int16_t>(count);
}

void list_user_predicates() {
  for (predicate_entry* p = PredicateList; p; p = p->next) {
    print_clause_chain(p->atom->definition.clauses);
    print_output("\n");
  }
}

void print_answer(int16_t count, subst_cell* env) {
  print_console("yes\n");
  for (int i = 0; i < count; ++i) {
    if (!QueryVarNames[i]) internal_error("prprint", VARNAME_LINE, "VARNAME");
    AnswerVarNode->value.offset = offset_of_var(i);
    if (!env[i].bound) continue;
    print_console(QueryVarNames[i]);
    print_console(" = ");
    print_molecule_on_console(AnswerVarNode, env);
    print_console("\n");
  }
}
