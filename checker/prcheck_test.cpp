// Unit tests of the program checker: the argument counts of the builtin
// table against the manual's signatures, the C entry (its lines, its cut,
// and the interpreter's state it must leave as it was), and the comments
// the checker finds as the scanner removes them.
#include "checker/prcheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "builtins/prbltin.h"
#include "core/pralloc.h"
#include "core/pratom.h"
#include "reader/prparse.h"
#include "tests/unit_support.h"

namespace {

std::string manual_text() {
  std::ifstream in(PR_SOURCE_DIR "/docs/manual.md");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The argument counts of the forms that open a builtin's entry in the
// manual: "`(display Term)` or `(display Term Count)`." or "`nl` or
// `(nl)`.". False when the entry opens with no form of the name.
bool signature_counts(const std::string& paragraph, const std::string& name,
                      int* fewest, int* most) {
  *fewest = 1000;
  *most = -1;
  size_t at = 0;
  while (at < paragraph.size() && paragraph[at] == '`') {
    size_t end = paragraph.find('`', at + 1);
    if (end == std::string::npos) break;
    std::string form = paragraph.substr(at + 1, end - at - 1);
    int args = 0;
    if (form == name) {
      args = 0;
    } else if (form.rfind("(" + name, 0) == 0 && form.back() == ')') {
      std::istringstream words(form.substr(1, form.size() - 2));
      std::string word;
      words >> word;
      while (words >> word)
        ++args;
    } else {
      break;
    }
    *fewest = std::min(*fewest, args);
    *most = std::max(*most, args);
    at = end + 1;
    while (at < paragraph.size() && paragraph[at] != '`' &&
           paragraph[at] != '.')
      ++at;
  }
  return *most >= 0;
}

TEST(Checker, ArgumentCountsAreTheManualsSignatures) {
  std::string manual = manual_text();
  // Under node the unit tests see no files of the host; the native build
  // reads the manual.
  if (manual.empty()) GTEST_SKIP() << "docs/manual.md cannot be read here";
  size_t tracing = manual.find("### 5.8 Tracing");
  size_t figures = manual.find("### 5.9");
  ASSERT_NE(tracing, std::string::npos);
  std::string tracing_text = manual.substr(tracing, figures - tracing);
  for (int i = 0; i < BuiltinCount; ++i) {
    const builtin_row& row = BuiltinTable[i];
    std::string name = row.name;
    size_t heading = manual.find("\n#### " + name + "\n");
    int fewest, most;
    if (heading == std::string::npos) {
      // The tracing builtins share one entry: "they take no arguments".
      EXPECT_NE(tracing_text.find("`" + name + "`"), std::string::npos)
          << name << " has no entry in the manual";
      fewest = most = 0;
    } else {
      size_t body = manual.find_first_not_of('\n', heading + name.size() + 7);
      while (manual.compare(body, 4, "<!--") == 0)
        body = manual.find_first_not_of('\n', manual.find('\n', body));
      ASSERT_TRUE(
          signature_counts(manual.substr(body, 400), name, &fewest, &most))
          << name << ": its entry opens with no signature";
    }
    EXPECT_EQ(row.min_args, fewest) << name;
    EXPECT_EQ(row.max_args, most) << name;
  }
}

std::string checked(const std::string& text, int out_size = 4096) {
  std::string out(static_cast<size_t>(out_size), '\x7f');
  int whole = quarvel_check_text(
      "t.pl", text.data(), static_cast<int>(text.size()), out.data(), out_size);
  EXPECT_GE(whole, 0);
  return out.c_str();
}

TEST(Checker, TheCEntryWritesOneLineAProblem) {
  std::string text = "((p X) (q X Y))\n((q A A))\n(r";
  EXPECT_EQ(checked(text),
            "t.pl:1:13: warning: singleton variable Y: it occurs once in the "
            "clause (write _Y if that is meant)\n"
            "t.pl:3:1: error: unclosed list: this ( is still open at the end "
            "of the file\n");
  // A buffer too small keeps the whole lines that fit; the result is the
  // length of the whole report.
  std::string whole = checked(text);
  char small[120];
  int length = quarvel_check_text(
      "t.pl", text.data(), static_cast<int>(text.size()), small, sizeof small);
  EXPECT_EQ(length, static_cast<int>(whole.size()));
  EXPECT_EQ(std::string(small), whole.substr(0, whole.find('\n') + 1));
  // No line fits in one byte: only the NUL is written.
  EXPECT_EQ(quarvel_check_text("t.pl", text.data(),
                               static_cast<int>(text.size()), small, 1),
            static_cast<int>(whole.size()));
  EXPECT_STREQ(small, "");
  EXPECT_EQ(checked("((p a))\n"), "");
  EXPECT_EQ(quarvel_check_text(nullptr, "", 0, small, 1), -1);
  EXPECT_EQ(quarvel_check_text("t.pl", "", -1, small, 1), -1);
}

TEST(Checker, ACheckLeavesTheSessionAsItWas) {
  uint16_t before[6], after[6];
  zone_space(before);
  atom_entry* last = LastBuiltin;
  char* token_buffer = TokenBuffer;
  pr_stream* input = CurrentInput;
  checked("(newname_only_here \"s\" 1.5 (x y))\n((foo) (bar))\n(f + 1)\n");
  zone_space(after);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(before[i], after[i]) << "zone " << i;
  EXPECT_EQ(LastBuiltin, last);
  EXPECT_EQ(TokenBuffer, token_buffer);
  EXPECT_EQ(CurrentInput, input);
  EXPECT_EQ(find_atom("newname_only_here"), nullptr);
  EXPECT_NE(find_atom("iplus"), nullptr);
  EXPECT_FALSE(QuietParseErrors);
  // The reader still reads in the session's own zones.
  NODEPTR term = read_text("(a b)", CONTROL_ZONE);
  ASSERT_NE(term, nullptr);
  EXPECT_TRUE(in_zone(ControlStack, term));
}

// Comments close as the scanner closes them: a star takes the character
// after it along, and after two stars a line end leaves the star in force.
TEST(Checker, CommentsEndWhereTheScannerEndsThem) {
  struct text_case {
    const char* text;
    bool open;
  } cases[] = {
      {"(a) /* note */ (b)", false}, {"(a) /*/ (b)", true},
      {"(a) /***/ (b)", false},      {"(a) /* ** /", true},
      {"(a) /* **\n/ (b)", false},   {"(a) /* *\n/ (b)", true},
      {"(a) /* \"*/\" (b)", false},
  };
  for (const text_case& c : cases) {
    bool reported =
        checked(c.text).find("unclosed comment") != std::string::npos;
    EXPECT_EQ(reported, c.open) << c.text;
  }
}

}  // namespace
