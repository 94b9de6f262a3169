// prerror: the reports every module shares. Each is formatted into
// FormatBuffer, then shown with show_message.
#pragma once
#include "core/prterm.h"

// Names of the node types, indexed by tag.
extern const char* const TypeNames[NODE_TYPE_COUNT];
// The predicate of the goal being solved; argument reports name it.
extern atom_entry* CurrentPredicate;

// Shows the message and the token (with the line number unless reading the
// console); returns no term (the parser's failure). LastParseError keeps the
// message; while QuietParseErrors is set (the program checker reads) nothing
// is shown, and the checker reports the error in its own form.
NODEPTR parse_error(const char* message);
extern const char* LastParseError;
extern bool QuietParseErrors;
// Shows "Fatal error <text>", waits for Return, exits with status 1.
[[noreturn]] void fatal_error(const char* text);
[[noreturn]] void fatal_error_arg(const char* text, const char* text2);
// Exits with status 2. `line` is the fixed number the report shows.
[[noreturn]] void internal_error(const char* file, int line, const char* text);
// "argument n of p bad should be <expected>"; returns BUILTIN_ERROR.
int16_t arg_bad(int n, const char* expected);
// "Argument n of p expected; is missing"; returns BUILTIN_ERROR.
int16_t arg_missing(int n);
// "argument n of p should be of type <type>"; returns BUILTIN_ERROR.
int16_t arg_type_error(int n, int type);

// Writes "Assertion failed: ..." to standard error and exits with status 3.
[[noreturn]] void assertion_failed(const char* condition, const char* file,
                                   int line);
// Checks compiled in always; the file and line are those the report names.
#define PR_ASSERT(condition, file, line) \
  ((condition) ? (void)0 : assertion_failed(#condition, file, line))
