// prerror: parse, fatal, internal and argument reports.
#include "host/prerror.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/prconsole.h"
#include "host/prsignal.h"

// Order follows node_type.
const char* const TypeNames[NODE_TYPE_COUNT] = {
    "atom", "variable", "string", "integer", "pair", "clause", "real",
};  // Order follows node_type.

atom_entry* CurrentPredicate;
const char* LastParseError;
bool QuietParseErrors;

constexpr size_t SHOWN_TOKEN_LENGTH = 80;
constexpr int ILLEGAL_TYPE_LINE = 130;

// The order of the tests decides what is kept: an interrupted console read leaves LastParseError
// as it was, while a quiet or failed read still records the message before returning.
NODEPTR parse_error(const char* message) {
  // A console read that Ctrl-C interrupted is given up, not wrong; a read
  // that failed has been reported ("can't read NAME").
  if (PendingSignal && CurrentInput == &ConsoleInput) return nullptr;
  LastParseError = message;
  if (QuietParseErrors) return nullptr;
  if (CurrentInput->failed) return nullptr;
  // The cut is made in TokenBuffer itself, so a token of 100 bytes keeps its first 80 and the rest
  // is gone for later readers too.
  if (strlen(TokenBuffer) > SHOWN_TOKEN_LENGTH)
    TokenBuffer[SHOWN_TOKEN_LENGTH] = '\0';
  if (CurrentInput == &ConsoleInput)
    format_text("Parse error: %s %s\n", message, TokenBuffer);
  else
    format_text("Parse error,  line %d: %s %s\n", LineNumber, message,
                TokenBuffer);
  show_message(FormatBuffer);
  return nullptr;
}

// The answer of the read is ignored, so the end of input, or a Ctrl-C that makes it -1, leads on
// to the exit just as Return does.
[[noreturn]] static void fatal_ending() {
  host_stop();
  static const char press_return[] = "Press Return\n";
  write_console(press_return, sizeof press_return - 1);
  read_console_char();
  host_exit(1);
}

void fatal_error(const char* text) {
  show_message(format_text("Fatal error %s\n", text));
  fatal_ending();
}

void fatal_error_arg(const char* text, const char* text2) {
  show_message(format_text("Fatal error %s %s\n", text, text2));
  fatal_ending();
}

void internal_error(const char* file, int line, const char* text) {
  show_message(format_text("Internal Error in source file %s line %d %s\n",
                           file, line, text));
  host_stop();
  host_exit(2);
}

// CurrentPredicate is read without a null test, so it must be set before an argument is reported.
int16_t arg_bad(int n, const char* expected) {
  show_message(format_text("argument %d of %s bad should be %s\n", n,
                           CurrentPredicate->name, expected));
  return BUILTIN_ERROR;
}

int16_t arg_missing(int n) {
  show_message(format_text("Argument %d of %s expected; is missing\n", n,
                           CurrentPredicate->name));
  return BUILTIN_ERROR;
}

// The tag is checked before it indexes TypeNames; internal_error does not return, so the lookup
// stays in range.
int16_t arg_type_error(int n, int type) {
  if (type < 0 || type >= NODE_TYPE_COUNT)
    internal_error("prerror", ILLEGAL_TYPE_LINE, "illegal type");
  show_message(format_text("argument %d of %s should be of type %s\n", n,
                           CurrentPredicate->name, TypeNames[type]));
  return BUILTIN_ERROR;
}

void assertion_failed(const char* condition, const char* file, int line) {
  // Buffered standard output goes first, so that the report on standard error follows what the
  // program had already written.
  flush_console();
  fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, file,
          line);
  // _Exit runs no exit handlers and need not flush stdio, so open streams are written out here.
  fflush(nullptr);
  std::_Exit(3);
}
