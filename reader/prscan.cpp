// prscan: comment removal, character classes and tokens.
#include "reader/prscan.h"

#include "host/prconsole.h"
#include "host/prerror.h"
#include "host/prsignal.h"

// Tokens are built in layers: raw_char takes characters from CurrentInput and drops comments,
// next_char counts and logs them, and next_token picks a scan function by the class of the first
// character. A character read past the end of a token goes back through push_back_char, so the
// next token starts with it. DeliveredGivenBack tells next_char that a character was delivered
// before, which keeps it from being counted or logged twice. push_back_char returns CurrentChar,
// so it must directly follow the next_char it undoes.
int16_t CurrentChar;

// Lines the internal-error reports of the class checks name.
constexpr int DIGIT_CLASS_LINE = 241;
constexpr int SIGN_CLASS_LINE = 243;
constexpr int PAREN_CLASS_LINE = 247;
constexpr int QUOTE_CLASS_LINE = 252;
constexpr int UNDERSCORE_CLASS_LINE = 266;
// Whether the character raw_char delivered last had been given back.
static bool DeliveredGivenBack;
bool InComment;
int CommentPrev = ' ';

// Blanks are tested first because 09, 0A and 0D also lie below the limit for illegal codes. Codes
// 0x19 to 0x1F match no test and end as CC_OTHER.
static constexpr uint8_t class_of(int c) {
  if (c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20) return CC_BLANK;
  if (c <= 0x18) return CC_ILLEGAL;
  if ((c >= 'a' && c <= 'z') || (c >= 0x82 && c <= 0x8D) || c == 0x91 ||
      (c >= 0x93 && c <= 0x98))
    return CC_LOWER;
  if ((c >= 'A' && c <= 'Z') || c == 0x8E || c == 0x8F || c == 0x90 ||
      c == 0x99 || c == 0x9A)
    return CC_UPPER;
  if (c >= '0' && c <= '9') return CC_DIGIT;
  switch (c) {
    case '(':
    case ')':
      return CC_PAREN;
    case '"':
      return CC_QUOTE;
    case '_':
      return CC_UNDERSCORE;
    case '+':
    case '-':
      return CC_SIGN;
    case '?':
      return CC_QUESTION;
    case '|':
      return CC_BAR;
    case '\'':
      return CC_APOSTROPHE;
    default:
      return CC_OTHER;
  }
}

struct class_table {
  uint8_t entries[256];
};
static constexpr class_table make_class_table() {
  class_table t{};
  for (int c = 0; c < 256; ++c)
    t.entries[c] = class_of(c);
  return t;
}
static constexpr class_table ClassTable = make_class_table();
const uint8_t (&CharClass)[256] = ClassTable.entries;
static_assert(sizeof ClassTable.entries == 256, "one class per character code");

static bool is_line_end(int c) {
  return c == '\n' || c == '\r';
}

int raw_char() {
  for (;;) {
    int c = read_stream_char(CurrentInput);
    DeliveredGivenBack = CurrentInput->last_given;
    if (!InComment) {
      if (c != '/') return c;
      int d = read_stream_char(CurrentInput);
      if (d == '*') {
        InComment = true;
        continue;
      }
      // The character after a lone slash goes back with its own last_given instead of true: in
      // "1/x" the slash ends the number while x has yet to be counted and logged.
      unread_stream_char(CurrentInput, d, CurrentInput->last_given);
      return '/';
    }
    if (CommentPrev == '*' && c == '/') {
      InComment = false;
      CommentPrev = ' ';
    } else if (is_line_end(c)) {
      // Delivered so that LineNumber stays right; InComment remains set, and the next call resumes
      // inside the comment.
      return c;
    } else if (c == '*') {
      int d = read_stream_char(CurrentInput);
      DeliveredGivenBack = CurrentInput->last_given;
      if (d == '/') InComment = false;
      CommentPrev = d;
      if (is_line_end(d)) return d;
    } else if (c < 0) {
      // Ctrl-C, or a read that failed (reported): the comment is given up
      // with the read.
      if (PendingSignal || CurrentInput->failed) {
        InComment = false;
        return c;
      }
      fatal_error("End of file in comment ");
    } else {
      CommentPrev = c;
    }
  }
}

int next_char() {
  int c = raw_char();
  if (!DeliveredGivenBack) {
    if (c == '\n') ++LineNumber;
    if (c > 0) log_input_char(c);
  }
  CurrentChar = static_cast<int16_t>(c);
  return c;
}

void push_back_char() {
  unread_stream_char(CurrentInput, CurrentChar, true);
}

void skip_blanks() {
  while (is_white(next_char())) {
  }
  push_back_char();
}

// Collection into TokenBuffer, which keeps its last byte for the NUL.
static uint16_t TokenLength;

static bool token_full() {
  return TokenLength >= TokenBufferSize - 1;
}
static void store(int c) {
  TokenBuffer[TokenLength++] = static_cast<char>(c);
}
static void finish_token() {
  TokenBuffer[TokenLength] = '\0';
}

static bool ends_name(int c) {
  // Tested first, since -1 cannot index CharClass. Signs, digits and even illegal codes continue a
  // name, so "n-1" is one token.
  if (c < 0) return true;
  uint8_t k = CharClass[c];
  return k == CC_BLANK || k == CC_PAREN || k == CC_QUOTE || k == CC_BAR;
}

static void scan_name(int first) {
  store(first);
  // A full buffer stops the loop before another character is read, so the rest of a long name
  // becomes the next token.
  while (!token_full()) {
    int c = next_char();
    if (ends_name(c)) {
      push_back_char();
      break;
    }
    store(c);
  }
  finish_token();
}

constexpr int NUMBER_TAIL_LENGTH = 12;

static int16_t scan_number(int first) {
  store(first);
  int points = 0;
  // With the first character a number holds at most 13: "1234567890123456" splits into
  // 1234567890123 and 456.
  for (int taken = 0; taken < NUMBER_TAIL_LENGTH; ++taken) {
    int c = next_char();
    if (c == '.') {
      ++points;
    } else if (c < '0' || c > '9') {
      push_back_char();
      break;
    }
    store(c);
  }
  finish_token();
  // A lone sign also comes out as TOKEN_INTEGER; the parser's convert_integer refuses it for want
  // of a digit.
  if (points == 0) return TOKEN_INTEGER;
  return points == 1 ? TOKEN_REAL : TOKEN_BAD;
}

static void scan_string() {
  while (!token_full()) {
    int c = next_char();
    if (c < 0) break;
    if (c == '"') {
      // A doubled quote stores one quote and the string goes on; after a single one, the character
      // read to tell them apart is given back.
      if (next_char() != '"') {
        push_back_char();
        break;
      }
    }
    store(c);
  }
  finish_token();
}

static void check_class(bool holds, int line) {
  if (!holds) internal_error("prscan", line, "assert");
}

int16_t next_token() {
  skip_blanks();
  // Only the length is reset, so punctuation leaves the previous token's text in TokenBuffer.
  TokenLength = 0;
  int c = next_char();
  if (c < 0) return TOKEN_END;
  switch (CharClass[c]) {
    case CC_ILLEGAL:
      return TOKEN_BAD;
    case CC_LOWER:
      scan_name(c);
      return TOKEN_NAME;
    case CC_UPPER:
      scan_name(c);
      return TOKEN_VARIABLE;
    case CC_UNDERSCORE:
      check_class(c == '_', UNDERSCORE_CLASS_LINE);
      scan_name(c);
      return TOKEN_VARIABLE;
    case CC_DIGIT:
      check_class(c >= '0' && c <= '9', DIGIT_CLASS_LINE);
      return scan_number(c);
    case CC_SIGN:
      check_class(c == '+' || c == '-' || (c >= '0' && c <= '9'),
                  SIGN_CLASS_LINE);
      return scan_number(c);
    case CC_QUOTE:
      check_class(c == '"', QUOTE_CLASS_LINE);
      scan_string();
      return TOKEN_STRING;
    case CC_PAREN:
      check_class(c == '(' || c == ')', PAREN_CLASS_LINE);
      return static_cast<int16_t>(c);
    default:
      // Character codes stay below 256, clear of the token kinds that start at 300.
      return static_cast<int16_t>(c);
  }
}
