// prerror: the reports that end the program, which every module shares.
// Each is formatted into FormatBuffer, then shown with show_message.
#pragma once

// Shows "Fatal error <text>", waits for Return, exits with status 1.
[[noreturn]] void fatal_error(const char* text);
[[noreturn]] void fatal_error_arg(const char* text, const char* text2);
// Exits with status 2. `line` is the fixed number the report shows.
[[noreturn]] void internal_error(const char* file, int line, const char* text);
// Writes "Assertion failed: ..." to standard error and exits with status 3.
[[noreturn]] void assertion_failed(const char* condition, const char* file,
                                   int line);
// Checks compiled in always; the file and line are those the report names.
#define PR_ASSERT(condition, file, line) \
  ((condition) ? (void)0 : assertion_failed(#condition, file, line))
