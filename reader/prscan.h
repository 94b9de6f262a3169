// prscan: the scanner. Turns the characters of CurrentInput into tokens,
// removing comments (inside strings too), counting line feeds in LineNumber
// and copying every character it delivers to the log.
#pragma once
#include <cstdint>

enum char_class : uint8_t {
  CC_ILLEGAL = 0,
  CC_BLANK = 1,
  CC_LOWER = 2,
  CC_UPPER = 3,
  CC_DIGIT = 4,
  CC_PAREN = 5,
  CC_QUOTE = 6,
  CC_UNDERSCORE = 7,
  CC_SIGN = 8,
  CC_QUESTION = 9,
  CC_BAR = 10,
  CC_APOSTROPHE = 11,
  CC_OTHER = 12,
};

// A character code (0..255) stands for itself; the kinds with text above.
enum token_code : int16_t {
  TOKEN_END = -1,
  TOKEN_INTEGER = 300,
  TOKEN_REAL = 301,
  TOKEN_NAME = 302,
  TOKEN_VARIABLE = 303,
  TOKEN_STRING = 304,
  TOKEN_BAD = 400,
};

extern const uint8_t (&CharClass)[256];
// The last character next_char delivered, -1 at the end.
extern int16_t CurrentChar;
// Inside a comment, and the character before in it. A token can end inside
// a comment (at a line end the comment delivers), so these stay with the
// input; the program checker saves them around its second reading.
extern bool InComment;
extern int CommentPrev;

// Next character of CurrentInput with comments removed, -1 at its end.
int raw_char();
// Next character as the reader sees it; counts lines and logs.
int next_char();
// Gives CurrentChar back, so next_char delivers it again.
void push_back_char();
// White space as the reader and read_word skip it: 09..0D and 20. (Of
// these, 0B and 0C are CC_ILLEGAL inside a token.)
inline bool is_white(int c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
// Consumes white space.
void skip_blanks();
// One token; its text (names, variables, numbers, strings) in TokenBuffer.
int16_t next_token();
