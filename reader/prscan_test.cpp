// Unit tests of the scanner: the token streams of texts, the split of
// over-long tokens, and what LineNumber and the log receive.
#include "reader/prscan.h"

#include <gtest/gtest.h>

#include <string>

#include "host/prconsole.h"
#include "tests/unit_support.h"

namespace {

// "kind:text" for a token with text in TokenBuffer.
std::string with_text(const char* kind) {
  std::string word(kind);
  return word.append(":").append(TokenBuffer);
}

// The tokens of the text, one word each: kind:text for the kinds with text,
// the character itself for punctuation, "end" at the end of input.
std::string tokens_of(const std::string& text) {
  input_text(text);
  std::string out;
  for (int guard = 0; guard < 50; ++guard) {
    int16_t t = next_token();
    if (!out.empty()) out += ' ';
    switch (t) {
      case TOKEN_END:
        restore_console_input();
        return out + "end";
      case TOKEN_INTEGER:
        out += with_text("int");
        break;
      case TOKEN_REAL:
        out += with_text("real");
        break;
      case TOKEN_NAME:
        out += with_text("name");
        break;
      case TOKEN_VARIABLE:
        out += with_text("var");
        break;
      case TOKEN_STRING:
        out += with_text("string");
        break;
      case TOKEN_BAD:
        out += with_text("bad");
        break;
      default:
        out += t < 128 ? std::string(1, static_cast<char>(t))
                       : std::string("#").append(std::to_string(t));
    }
  }
  restore_console_input();
  return out + " ...";
}

TEST(Scanner, TokenStreams) {
  struct stream {
    std::string text;
    std::string tokens;
  } const table[] = {
      {"(a b)", "( name:a name:b ) end"},
      {"12abc", "int:12 name:abc end"},
      {"1.2.3", "bad:1.2.3 end"},
      {"-x +", "int:- name:x int:+ end"},
      {"5. -.5 +. 1.5e3", "real:5. real:-.5 real:+. real:1.5 name:e3 end"},
      {"1234567890123456", "int:1234567890123 int:456 end"},
      {"X Foo _x _ _7", "var:X var:Foo var:_x var:_ var:_7 end"},
      {"a.b x=y foo' n-1 a/b",
       "name:a.b name:x=y name:foo' name:n-1 "
       "name:a/b end"},
      {"foo(bar)", "name:foo ( name:bar ) end"},
      {"a|b\"s\"c", "name:a | name:b string:s name:c end"},
      {"? ' ! / \x81 \x80 \x92", "? ' ! / #129 #128 #146 end"},
      {"\x82"
       "b \x8e"
       "b \x90",
       "name:\x82"
       "b var:\x8e"
       "b var:\x90 end"},
      {"a\x01"
       "b \x01",
       "name:a\x01"
       "b bad:a\x01"
       "b end"},
      {"1/x", "int:1 / name:x end"},
      {"\x0b\x0c\t\r\n z", "name:z end"},  // 0B and 0C are skipped
      {"\"ab\"\"c\"", "string:ab\"c end"},
      {"\"\"\"\"", "string:\" end"},
      {"\"a/*b*/c\"", "string:ac end"},
      {"\"a\nb", "string:a\nb end"},
      {"foo/* c */bar", "name:foobar end"},
      {"foo /* c */ bar", "name:foo name:bar end"},
      {"a/* x **/b /***/c", "name:ab name:c end"},
      {"abc", "name:abc end"},
  };
  for (const stream& s : table)
    EXPECT_EQ(tokens_of(s.text), s.tokens) << s.text;
}

TEST(Scanner, PunctuationLeavesThePreviousTokenText) {
  input_text("abc ) \x01 |");
  EXPECT_EQ(next_token(), TOKEN_NAME);
  EXPECT_EQ(next_token(), ')');
  EXPECT_STREQ(TokenBuffer, "abc");
  EXPECT_EQ(next_token(), TOKEN_BAD);
  EXPECT_EQ(next_token(), '|');
  EXPECT_EQ(next_token(), TOKEN_END);
  EXPECT_STREQ(TokenBuffer, "abc");
  restore_console_input();
}

TEST(Scanner, OverLongNamesAndStringsSplitAtTheBufferSize) {
  const size_t held = TokenBufferSize - 1u;
  const std::string name(held + 20, 'n');
  EXPECT_EQ(tokens_of(name), std::string("name:") + std::string(held, 'n') +
                                 " name:" + std::string(20, 'n') + " end");
  // The rest of a cut string is ordinary text; its closing quote opens a
  // string that runs to the end.
  const std::string string =
      std::string("\"") + std::string(held + 5, 's') + "\" t";
  EXPECT_EQ(tokens_of(string), std::string("string:") + std::string(held, 's') +
                                   " name:sssss string: t end");
}

// Lines counted and text logged while `scan` reads.
struct scan_record {
  int lines;
  std::string log;
};

template <typename F>
scan_record scanned(F scan) {
  char* logged = nullptr;
  size_t size = 0;
  LogFile = open_memstream(&logged, &size);
  LineNumber = 0;
  scan();
  restore_console_input();
  fclose(LogFile);
  LogFile = nullptr;
  scan_record r{LineNumber, std::string(logged, size)};
  free(logged);
  return r;
}

// The text scanned to its end.
scan_record scan_all(const std::string& text) {
  return scanned([&] {
    input_text(text);
    while (next_token() != TOKEN_END) {
    }
  });
}

TEST(Scanner, EachCharacterIsCountedAndLoggedOnceWithoutComments) {
  struct record {
    std::string text;
    int lines;
    std::string log;
  } const table[] = {
      {"a /* one\ntwo\nthree */ b\n", 3, "a \n\n b\n"},
      {"(f \"x\ny\")\n", 2, "(f \"x\ny\")\n"},
      {"ab\ncd\n(e)", 2, "ab\ncd\n(e)"},
      {"1.5\n-\n", 2, "1.5\n-\n"},
      {"a/b /x\n", 1, "a/b /x\n"},
      {"1/x\n", 1, "1/x\n"},  // '/' given back with 'x' still pending
  };
  for (const record& r : table) {
    scan_record got = scan_all(r.text);
    EXPECT_EQ(got.lines, r.lines) << r.text;
    EXPECT_EQ(got.log, r.log) << r.text;
  }
}

// A character given back to one stream stays with it: the next stream's
// first character is fresh, so it is counted and logged.
TEST(Scanner, AGivenBackCharacterStaysWithItsStream) {
  scan_record got = scanned([] {
    input_text("foo\n");
    EXPECT_EQ(next_token(), TOKEN_NAME);  // the line feed is given back
    input_text("\nbar", true);
    EXPECT_EQ(next_token(), TOKEN_NAME);
    EXPECT_STREQ(TokenBuffer, "bar");
  });
  EXPECT_EQ(got.lines, 2);
  EXPECT_EQ(got.log, "foo\n\nbar");
}

}  // namespace
