// prerror: fatal, internal and assertion reports.
#include "host/prerror.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/prconsole.h"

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

void assertion_failed(const char* condition, const char* file, int line) {
  flush_console();
  fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, file,
          line);
  fflush(nullptr);
  std::_Exit(3);
}
