// prprint: the term printers.
#include "printer/prprint.h"

#include <cstdio>
#include <cstring>

#include "core/pralloc.h"
#include "core/pratom.h"
#include "engine/prunify.h"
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

static int print_term(NODEPTR n, subst_cell* env, int level);

// The list (n, env) at nesting level `level`.
static int molecule_list(NODEPTR n, subst_cell* env, int level) {
  int count = put_text("(");
  molecule mark = {n, env};
  uint32_t power = 1;
  uint32_t steps = 0;
  for (;;) {
    if (out_of_room(level)) return count + put_text("...)");
    pair* p = n->value.list;
    count += print_term(&p->head, env, level);
    dereference(&p->tail, env);
    n = DerefNode;
    env = DerefEnv;
    if (is_nil(n)) return count + put_text(")");
    if (n->type != PAIR) break;
    if (same_molecule(mark, n, env)) return count + put_text(" ...)");
    if (++steps == power) {
      mark = {n, env};
      power *= 2;
      steps = 0;
    }
    count += put_text(" ");
  }
  count += put_text("|");
  count += print_term(n, env, level);
  return count + put_text(")");
}

// (n, env) inside `level` enclosing lists.
static int print_term(NODEPTR n, subst_cell* env, int level) {
  if (Elided) return 0;
  dereference(n, env);
  n = DerefNode;
  env = DerefEnv;
  switch (n->type) {
    case VAR:
      return put_text(variable_text(n, env));
    case PAIR:
      if (repeats_on_path(n, env, level + 1)) return put_text("...");
      return molecule_list(n, env, level + 1);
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

static void start_walk() {
  CellsLeft = MAX_PRINT_CELLS;
  Elided = false;
}

int16_t print_molecule(NODEPTR n, subst_cell* env) {
  start_walk();
  return static_cast<int16_t>(print_term(n, env, 0));
}

int16_t print_molecule_on_console(NODEPTR n, subst_cell* env) {
  FILE* saved = CurrentOutput;
  CurrentOutput = stdout;
  int16_t count = print_molecule(n, env);
  CurrentOutput = saved;
  return count;
}

static int skeleton(NODEPTR n, int depth);
static int clause_text(const clause_record* c, int depth);

// The elements of a stored list after its "(", up to and with its ")".
static int skeleton_elements(NODEPTR n, int depth, bool space_first) {
  int count = 0;
  bool space = space_first;
  for (;;) {
    if (out_of_room(depth)) return count + put_text("...)");
    if (space) count += put_text(" ");
    count += skeleton(&n->value.list->head, depth + 1);
    n = &n->value.list->tail;
    check_pointer(n);
    if (is_nil(n)) return count + put_text(")");
    if (n->type != PAIR) break;
    space = true;
  }
  count += put_text("|");
  count += skeleton(n, depth + 1);
  return count + put_text(")");
}

static int skeleton(NODEPTR n, int depth) {
  if (Elided) return 0;
  check_pointer(n);
  switch (n->type) {
    case VAR:
      return put_text(
          format_text("_%d", var_number(n)));
    case PAIR: {
      int count = put_text("(");
      return count + skeleton_elements(n, depth, false);
    }
    case CLAUSE:
      return clause_text(n->value.clause, depth + 1);
    default: {
      int count = print_atomic(n);
      if (count < 0)
        internal_error("prprint", DISPLAY_TYPE_LINE, "unknown type");
      return count;
    }
  }
}

int16_t display_node(NODEPTR n) {
  start_walk();
  return static_cast<int16_t>(skeleton(n, 0));
}

static int clause_text(const clause_record* c, int depth) {
  int count = put_text("(");
  count += skeleton(c->head, depth + 1);
  if (is_nil(c->body) || c->body->type != PAIR)
    count += put_text(")");
  else
    count += skeleton_elements(c->body, depth + 1, false);
  return count + put_text("\n");
}

int16_t print_clause(const clause_record* c) {
  start_walk();
  return static_cast<int16_t>(clause_text(c, 0));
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
