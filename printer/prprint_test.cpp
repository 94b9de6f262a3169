// Unit tests of the printers: the form of every type in a term instance
// and in a stored skeleton, clauses in listing form, answers, the counts
// returned, and terms that are cyclic or nested very deeply.
#include "printer/prprint.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "core/pralloc.h"
#include "core/pratom.h"
#include "core/prbind.h"
#include "reader/prparse.h"
#include "tests/unit_support.h"

namespace {

// The text print_molecule writes; its count must be the text's length.
std::string molecule_text(NODEPTR n, subst_cell* env) {
  int16_t count = 0;
  std::string text = output_of([&] { count = print_molecule(n, env); });
  // print_molecule narrows its total to int16_t, so this equality can hold only for texts of up to
  // 32767 characters.
  EXPECT_EQ(static_cast<size_t>(count), text.size());
  return text;
}

std::string skeleton_text(NODEPTR n) {
  int16_t count = 0;
  std::string text = output_of([&] { count = display_node(n); });
  EXPECT_EQ(static_cast<size_t>(count), text.size());
  return text;
}

TEST(Printer, EveryTypeInAnInstanceAndInASkeleton) {
  empty_stacks keep;
  const char* text = "(abc X \"q\"\"x\" 2.5 -7 () (a | Y) (f (g Z) 3))";
  instance at_base = read_instance(text);
  // The first instance holds the cells of X, Y and Z, numbers 0 to 2, and these two spare cells
  // take 3 and 4, so the next environment starts at 5.
  subst_alloc(2 * CELL_SIZE);
  instance later = read_instance(text);  // environment number 5
  // The doubled quote in the source reads as one quote character, and print_atomic writes strings
  // without escaping, so the printed form is not the source form.
  EXPECT_EQ(molecule_text(at_base.list, at_base.env),
            "(abc _0_0 \"q\"x\" 2.500000 -7 () (a|_1_0) (f (g _2_0) 3))");
  EXPECT_EQ(molecule_text(later.list, later.env),
            "(abc _0_5 \"q\"x\" 2.500000 -7 () (a|_1_5) (f (g _2_5) 3))");
  // A skeleton carries no environment, so its variables show their number alone.
  EXPECT_EQ(skeleton_text(later.list),
            "(abc _0 \"q\"x\" 2.500000 -7 () (a|_1) (f (g _2) 3))");
}

TEST(Printer, BoundVariablesPrintTheirValues) {
  empty_stacks keep;
  instance t = read_instance("((a | T) (b | U) (c) V W)");
  bind(t.at(3), t.env, t.at(4), t.env);                     // V = W, unbound
  bind(&t.at(1)->value.list->tail, t.env, t.at(2), t.env);  // U = (c)
  bind(&t.at(0)->value.list->tail, t.env, t.at(1), t.env);  // T = (b c)
  EXPECT_EQ(molecule_text(t.at(0), t.env), "(a b c)");
  // V is variable 2, but the print follows its binding to W, which is variable 3 and still
  // unbound, hence _3_0.
  EXPECT_EQ(molecule_text(t.at(3), t.env), "_3_0");
  // display_node never dereferences, so the tail T still shows as a variable although the instance
  // print above ran through three joined lists.
  EXPECT_EQ(skeleton_text(t.at(0)), "(a|_0)");
}

TEST(Printer, ClausesInListingForm) {
  empty_stacks keep;
  struct listed {
    std::string text;
    std::string shown;
  } const table[] = {
      {"(likes mary wine)", "((likes mary wine))\n"},
      {"((likes mary wine))", "((likes mary wine))\n"},
      {"(p)", "((p))\n"},
      {"((grandparent X Z) (parent X Y) (parent Y Z))",
       "((grandparent _0 _1)(parent _0 _2) (parent _2 _1))\n"},
  };
  for (const listed& l : table) {
    NODEPTR n = read_text(l.text, CONTROL_ZONE);
    ASSERT_NE(n, nullptr);
    // A fact when the text opens with an atom, else a head and a body.
    pair* first = n->value.list;
    // The second text, ((likes mary wine)), counts as a rule here, but its tail is nil, so its
    // body is nil too and it lists exactly as the bare fact does.
    bool rule = first->head.type != ATOM;
    clause_record* c = alloc_clause(CONTROL_ZONE);
    *c = {};
    c->head = rule ? &first->head : n;
    c->body = rule ? &first->tail : NilNode;
    int16_t count = 0;
    EXPECT_EQ(output_of([&] { count = print_clause(c); }), l.shown);
    EXPECT_EQ(static_cast<size_t>(count), l.shown.size());
    NODEPTR reference = alloc_node(CONTROL_ZONE);
    *reference = {CLAUSE, {.clause = c}};
    EXPECT_EQ(molecule_text(reference, nullptr), "<clause>");
    // Inside a term instance a clause is a leaf, while display_node opens it through open_clause,
    // the same route print_clause takes, so the line feed is included.
    EXPECT_EQ(skeleton_text(reference), l.shown);
  }
}

TEST(Printer, LongTextsPrintWhole) {
  empty_stacks keep;
  // Longer than FormatBuffer (and than a token, so built here).
  std::string long_text(3 * FormatBufferSize, 'w');
  // The node only points at long_text's characters, so long_text must outlive every print of it.
  NODEPTR string = alloc_node(CONTROL_ZONE);
  *string = {STRING, {.string = long_text.data()}};
  NODEPTR atom = alloc_node(CONTROL_ZONE);
  *atom = {ATOM, {.atom = new_atom(long_text.c_str(), CONTROL_ZONE)}};
  EXPECT_EQ(molecule_text(string, nullptr), "\"" + long_text + "\"");
  EXPECT_EQ(skeleton_text(string), "\"" + long_text + "\"");
  EXPECT_EQ(molecule_text(atom, nullptr), long_text);
  // "%f" of a huge real is longer than the smallest FormatBuffer; the
  // largest real, 2^1024 - 2^971, has the longest text of all.
  struct huge_real {
    double value;
    const char* text;
  } const table[] = {
      {1e300,
       "100000000000000005250476025520442024870446858110815915491585"
       "411551180245798890819578637137508044786404370444383288387817"
       "694252323536043057564479218478670698284838720092657580373783"
       "023379478809005936895323497079994508111903896764088007465274"
       "278014249457925878882005684283811566947219638686545940054016"
       "0.000000"},
      {DBL_MAX,
       "179769313486231570814527423731704356798070567525844996598917"
       "476803157260780028538760589558632766878171540458953514382464"
       "234321326889464182768467546703537516986049910576551282076245"
       "490090389328944075868508455133942304583236903222948165808559"
       "332123348274797826204144723168738177180919299881250404026184"
       "124858368.000000"},
  };
  uint16_t saved = FormatBufferSize;
  // Only the size is lowered, not the buffer itself, so put_real finds the text too long and
  // formats again in its local array. 1e300 needs 301 digits, a point and 6 decimals, 308
  // characters; DBL_MAX needs 316, which with the terminator still fits REAL_TEXT_SIZE.
  FormatBufferSize = 81;
  for (const huge_real& h : table) {
    double value = h.value;
    node real = {REAL, {.real = &value}};
    EXPECT_EQ(molecule_text(&real, nullptr), h.text) << h.value;
  }
  // The size is global, so later tests would inherit 81 without this. The checks in the loop are
  // EXPECTs, which do not return early, so a mismatch still reaches this line.
  FormatBufferSize = saved;
}

TEST(Printer, AnswersShowTheBoundQueryVariablesByName) {
  empty_stacks keep;
  instance q = read_instance("(f X Y _ Z)");
  // print_answer raises an internal error on a null entry of QueryVarNames, so the names are taken
  // straight after the query is read, as read_query does.
  copy_query_var_names();
  instance values = read_instance("(a 3)");
  bind(q.at(1), q.env, values.at(0), values.env);  // X = a
  bind(q.at(2), q.env, q.at(4), q.env);            // Y = Z, unbound
  bind(q.at(3), q.env, values.at(1), values.env);  // _ = 3
  std::string answer = console_of([&] { print_answer(4, q.env); });
  // Z is missing because its own cell is unbound, while Y appears because it is bound, though only
  // to the unbound Z.
  EXPECT_EQ(answer, "yes\nX = a\nY = _3_0\n_ = 3\n");
  EXPECT_EQ(console_of([&] { print_answer(0, q.env); }), "yes\n");
}

// The instance's variables bound, in order, to its elements, with no
// occurs check.
std::string cyclic_text(const std::string& text,
                        std::vector<std::pair<int, int>> bindings, int shown) {
  instance t = read_instance(text);
  for (auto [var, value] : bindings)
    bind(t.at(var), t.env, t.at(value), t.env);
  return molecule_text(t.at(shown), t.env);
}

TEST(Printer, ACyclicTermPrintsItsRepetitionAsEllipsis) {
  empty_stacks keep;
  EXPECT_EQ(cyclic_text("(X (f X))", {{0, 1}}, 0), "(f ...)");
  EXPECT_EQ(cyclic_text("(X (a | X))", {{0, 1}}, 0), "(a ...)");
  // Brent's mark starts at the cell of a and moves to the cell of b after one step. Coming back to
  // a therefore goes unnoticed, a is written again, and the repetition is caught on reaching b.
  EXPECT_EQ(cyclic_text("(X (a b | X))", {{0, 1}}, 0), "(a b a ...)");
  EXPECT_EQ(cyclic_text("(X (f X X))", {{0, 1}}, 0), "(f ... ...)");
  // The lists alternate g, h, g, h by nesting level. Level 3 is compared with the mark of level 2,
  // which is h, so g prints a second time; level 4 is compared with that same mark and matches.
  EXPECT_EQ(cyclic_text("(X Y (g Y) (h X))", {{0, 2}, {1, 3}}, 0),
            "(g (h (g ...)))");
  EXPECT_EQ(cyclic_text("(X ((X)))", {{0, 1}}, 0), "(((...)))");
}

// ((( ... () ... ))) nested `depth` times, one binding per level.
std::string deep_text(int depth) {
  instance list = read_instance("(X)");
  std::vector<subst_cell> envs(static_cast<size_t>(depth));
  // Each cell binds X to the same list node in the environment one cell further on. The node
  // repeats but the environment differs, so same_molecule sees no cycle. The vector gets its full
  // size beforehand, since the cells hold pointers into it, and depth must be at least 1 for
  // back().
  for (size_t k = 0; k + 1 < envs.size(); ++k)
    envs[k] = {&envs[k + 1], list.list};
  envs.back() = {list.env, NilNode};
  return molecule_text(list.list, envs.data());
}

TEST(Printer, DeepTermsPrintWholeWithinTheDepthBound) {
  empty_stacks keep;
  const int depth = 5000;
  EXPECT_EQ(deep_text(depth),
            std::string(depth, '(') + "()" + std::string(depth, ')'));
  std::string cut = deep_text(4 * MAX_TERM_DEPTH);
  // The list at level MAX_TERM_DEPTH gets its "(" before out_of_room refuses its first element, so
  // it closes with "...)". The lists around it, one fewer, then close with a plain ")".
  EXPECT_EQ(cut, std::string(MAX_TERM_DEPTH, '(') + "...)" +
                     std::string(MAX_TERM_DEPTH - 1, ')'));
}

}  // namespace
