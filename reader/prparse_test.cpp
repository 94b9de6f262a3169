// Unit tests of the parser: the terms texts read as (shown with
// display_node), the variable table, the zones the records go to, and the
// reports of texts that cannot be read.
#include "reader/prparse.h"

#include <gtest/gtest.h>

#include <string>

#include "core/pralloc.h"
#include "printer/prprint.h"
#include "tests/unit_support.h"

namespace {

std::string shown(NODEPTR n) {
  return output_of([n] { display_node(n); });
}

// Keeps the control stack as it was.
struct control_top {
  // The top is taken when the object is made and put back by the destructor, so whatever a test
  // reads into CONTROL_ZONE is released even when a failed ASSERT leaves the test early.
  char* top = ControlStack.top;
  ~control_top() {
    ControlStack.top = top;
  }
};

// A list after the bar is the same term as the longer list, so (a | (b c)) shows as (a b c). Each
// _ is a new variable, while _x is an ordinary name and keeps its number. An integer is reduced
// modulo 2^32: 9999999999999 - 2328 * 4294967296 = 1316134911, and -2147483649 wraps to
// 2147483647.
TEST(Parser, TextsReadAsTerms) {
  struct term {
    std::string text;
    std::string shown;
    int var_count;
  } const table[] = {
      {"(a b c)", "(a b c)", 0},
      {"(a | b)", "(a|b)", 0},
      {"(a b | T)", "(a b|_0)", 1},
      {"(a | (b c))", "(a b c)", 0},
      {"(a () ( ))", "(a () ())", 0},
      {"(f X (g Y) X)", "(f _0 (g _1) _0)", 2},
      {"(f _ _ _x _x)", "(f _0 _1 _2 _2)", 3},
      {"(p -7 +7 3. -.5)", "(p -7 7 3.000000 -0.500000)", 0},
      {"(s \"a\"\"b\" \"\")", "(s \"a\"b\" \"\")", 0},
      // Integers keep the low 32 bits of their value.
      {"(n 2147483647 2147483648 4294967296 4294967295 -2147483649)",
       "(n 2147483647 -2147483648 0 -1 2147483647)", 0},
      {"(n 9999999999999)", "(n 1316134911)", 0},
      {"((likes X wine) /* c */ (p X))", "((likes _0 wine) (p _0))", 1},
  };
  control_top keep;
  for (const term& t : table) {
    NODEPTR n = read_text(t.text, CONTROL_ZONE);
    ASSERT_NE(n, nullptr) << t.text;
    EXPECT_EQ(shown(n), t.shown) << t.text;
    // read_clause resets the variable table first, so the count belongs to this row alone.
    EXPECT_EQ(VarCount, t.var_count) << t.text;
  }
}

TEST(Parser, VariableTableNamesInOrderOfFirstOccurrence) {
  control_top keep;
  ASSERT_NE(read_text("(f Y _ X Y _)", CONTROL_ZONE), nullptr);
  // Y, _, X and the second _ make four entries; the second Y finds the first one's entry.
  ASSERT_EQ(VarCount, 4);
  EXPECT_STREQ(var_name_at(0), "Y");
  EXPECT_STREQ(var_name_at(1), "_");
  EXPECT_STREQ(var_name_at(2), "X");
  EXPECT_STREQ(var_name_at(3), "_");
  EXPECT_EQ(var_name_at(4), nullptr);
  EXPECT_EQ(var_name_at(-1), nullptr);
  // The free space is compared around the copying alone, so the term read above does not count.
  space_figures before = space_now();
  copy_query_var_names();
  // 4 names of 2 characters
  EXPECT_EQ(before.free[CONTROL] - space_now().free[CONTROL], 4 * 4);
  EXPECT_STREQ(QueryVarNames[2], "X");
  EXPECT_TRUE(in_zone(ControlStack, QueryVarNames[2]));
  // The copy must not share the parser's name storage, because the next read overwrites that from
  // its start.
  EXPECT_NE(QueryVarNames[2], var_name_at(2));
}

TEST(Parser, TheZoneKindChoosesWhereRecordsGo) {
  control_top keep;
  // With HEAP_ZONE only the pairs go to the heap; the root node, the string and the real go to the
  // string zone. With CONTROL_ZONE, read below, all of them lie on the control stack. The atom is
  // not checked, since interning it takes no zone.
  NODEPTR n = read_text("(a \"s\" 2.5)", HEAP_ZONE);
  ASSERT_NE(n, nullptr);
  pair* first = n->value.list;
  pair* second = first->tail.value.list;
  pair* third = second->tail.value.list;
  EXPECT_TRUE(in_zone(StringZone, n));
  EXPECT_TRUE(in_zone(Heap, first));
  EXPECT_TRUE(in_zone(StringZone, second->head.value.string));
  EXPECT_TRUE(in_zone(StringZone, third->head.value.real));
  n = read_text("(a \"s\" 2.5)", CONTROL_ZONE);
  ASSERT_NE(n, nullptr);
  first = n->value.list;
  second = first->tail.value.list;
  third = second->tail.value.list;
  for (const void* record :
       {static_cast<const void*>(n), static_cast<const void*>(first),
        static_cast<const void*>(second->head.value.string),
        static_cast<const void*>(third->head.value.real)})
    EXPECT_TRUE(in_zone(ControlStack, record));
}

// The message shown for a text that does not read, which yields no term.
std::string refusal(const std::string& text, bool at_console = false) {
  NODEPTR n = nullptr;
  std::string shown_text = console_of([&] {
    LineNumber = 0;
    input_text(text, at_console);
    n = read_clause(CONTROL_ZONE);
    restore_console_input();
  });
  EXPECT_EQ(n, nullptr) << text;
  return shown_text;
}

// A list of `count` different variables: names of one or two characters,
// or all of four characters.
std::string variables(int count, bool four_characters = false) {
  // Each name starts with a capital, so that the scanner takes it for a variable. The short names
  // run A to Z, then A0 to A9, B0 and so on: the 129th has i = 128, and 128 - 26 = 102 gives K2,
  // the name the table below expects.
  std::string text = "(f";
  for (int i = 0; i < count; ++i) {
    char name[16];
    if (four_characters)
      snprintf(name, sizeof name, "V%03d", i);
    else if (i < 26)
      snprintf(name, sizeof name, "%c", 'A' + i);
    else
      snprintf(name, sizeof name, "%c%d", 'A' + (i - 26) / 10, (i - 26) % 10);
    text += std::string(" ") + name;
  }
  return text + ")";
}

// The word that ends each message is the last token text collected, not always the offending
// symbol. Parentheses, the bar, illegal characters and the end of input store no text, so (a |) is
// reported with a. In (| a) the error comes before its own a is read, and the a shown is left over
// from the row before: the order of the rows matters.
TEST(Parser, TextsThatDoNotReadAreReported) {
  struct report {
    std::string text;
    std::string message;
  } const table[] = {
      {"()", "expected a list\n"},
      {"abc", "expected a list\n"},
      {"(a\n b", "Parse error,  line 1: EOF in expression b\n\n"},
      {"(a | b c)", "Parse error,  line 0:  ) expected c\n\n"},
      {"(a |)", "Parse error,  line 0: unexpected symbol a\n\n"},
      {"(| a)", "Parse error,  line 0: unexpected symbol a\n\n"},
      {"(f + 1)", "Parse error,  line 0: bad integer +\n\n"},
      {"(f 1.2.3)", "Parse error,  line 0: unexpected symbol 1.2.3\n\n"},
      {"(f \x01)", "Parse error,  line 0: unexpected symbol f\n\n"},
      {"(f ?)", "Parse error,  line 0: unexpected symbol f\n\n"},
      {variables(129), "Parse error,  line 0: too many vars K2\n\n"},
      // 99 names of 4 characters fill 495 of the 500 bytes; one more does
      // not fit.
      {variables(100, true),
       "Parse error,  line 0: the total length of the variable names is too "
       "long V099\n\n"},
      {std::string(MAX_PARSE_DEPTH + 1, '(') + "a",
       "Parse error,  line 0: too deeply nested a\n\n"},
  };
  control_top keep;
  for (const report& r : table)
    EXPECT_EQ(refusal(r.text), r.message) << r.text;
}

TEST(Parser, LimitsAreReachedExactly) {
  control_top keep;
  // One variable fewer than the row that fails above, so the limit is held from both sides.
  EXPECT_NE(read_text(variables(128), CONTROL_ZONE), nullptr);
  EXPECT_EQ(VarCount, 128);
  // Each _ takes a table entry of its own, so 128 of them fill the table just as different names
  // do.
  std::string anonymous = "(f";
  for (int i = 0; i < 128; ++i)
    anonymous += " _";
  EXPECT_NE(read_text(anonymous + ")", CONTROL_ZONE), nullptr);
  EXPECT_EQ(refusal(anonymous + " _)"),
            "Parse error,  line 0: too many vars _\n\n");
  EXPECT_NE(read_text(variables(99, true), CONTROL_ZONE), nullptr);
  // The innermost list is the last one allowed; one more opening parenthesis is refused above.
  std::string deep = std::string(MAX_PARSE_DEPTH, '(') + "a" +
                     std::string(MAX_PARSE_DEPTH, ')');
  EXPECT_NE(read_text(deep, CONTROL_ZONE), nullptr);
}

TEST(Parser, ATermNestedTooDeeplyIsReadPastAsAWhole) {
  control_top keep;
  // The inner list holds a string made of a closing parenthesis. Skipping works on tokens, so that
  // character closes nothing; counted by characters, the nesting would end too early and (b) would
  // not be the next term.
  std::string deeper = std::string(MAX_PARSE_DEPTH + 5, '(') + "a (\")\") " +
                       std::string(MAX_PARSE_DEPTH + 5, ')');
  input_text(std::string("(x) ") + deeper + " (b)");
  std::string messages = console_of([] {
    // This read also leaves x as the last token text. The refusal comes while only opening
    // parentheses have followed it, which is why the message names x and not a.
    EXPECT_NE(read_clause(CONTROL_ZONE), nullptr);
    EXPECT_EQ(read_clause(CONTROL_ZONE), nullptr);
    NODEPTR b = read_clause(CONTROL_ZONE);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(shown(b), "(b)");
  });
  restore_console_input();
  EXPECT_EQ(messages, "Parse error,  line 0: too deeply nested x\n\n");
  // Its pairs are given back; only the root node stays.
  for (int kind : {HEAP_ZONE, CONTROL_ZONE}) {
    space_figures before = space_now();
    // Capturing the console keeps the expected message out of the test's output.
    console_of([&] { EXPECT_EQ(read_text(deeper, kind), nullptr); });
    space_figures after = space_now();
    EXPECT_EQ(before.free[HEAP] - after.free[HEAP], 0) << kind;
    // The root node is allocated before parsing starts and is not given back. Its 8 bytes come
    // from the string zone for HEAP_ZONE and from the control stack for CONTROL_ZONE, while the
    // pairs of the 1000 open lists are returned in both cases.
    EXPECT_EQ(before.free[STRINGS] - after.free[STRINGS],
              kind == HEAP_ZONE ? 8 : 0);
    EXPECT_EQ(before.free[CONTROL] - after.free[CONTROL],
              kind == CONTROL_ZONE ? 8 : 0);
  }
}

TEST(Parser, AtTheConsoleReportsHaveNoLineNumberAndShowAt80Characters) {
  control_top keep;
  EXPECT_EQ(refusal("(a | b c)", true), "Parse error:  ) expected c\n\n");
  // The name is longer than the 80 characters a message shows, so the cut can be seen.
  const std::string long_name(200, 'n');
  EXPECT_EQ(
      refusal("(a | b " + long_name + ")", true),
      std::string("Parse error:  ) expected ") + std::string(80, 'n') + "\n\n");
}

TEST(Parser, ReadingGoesOnAfterTheOffendingToken) {
  control_top keep;
  LineNumber = 0;
  // An ordinary error does not skip the rest of its term: the next read starts at the token right
  // after the offending one. The closing parenthesis left from the first list therefore makes a
  // second report, and only then is (d) read.
  input_text("(a | b c) (d)\n() (e)");
  std::string messages = console_of([] {
    EXPECT_EQ(read_clause(CONTROL_ZONE), nullptr);  // up to c
    EXPECT_EQ(read_clause(CONTROL_ZONE), nullptr);  // the ) after it
    NODEPTR d = read_clause(CONTROL_ZONE);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(shown(d), "(d)");
    EXPECT_EQ(read_clause(CONTROL_ZONE), nullptr);  // () is no list
    NODEPTR e = read_clause(CONTROL_ZONE);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(shown(e), "(e)");
    EXPECT_EQ(read_clause(CONTROL_ZONE), nullptr);  // the end, silently
  });
  restore_console_input();
  // The second message still names c, because the stray parenthesis has no text of its own. The
  // read at the end of input adds nothing.
  EXPECT_EQ(messages,
            "Parse error,  line 0:  ) expected c\n\n"
            "Parse error,  line 0: unexpected symbol c\n\n"
            "expected a list\n");
}

}  // namespace
