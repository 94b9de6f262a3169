// prstart: configuration and the start-up sequence.
#include "host/prstart.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "builtins/prbltin.h"
#include "core/pralloc.h"
#include "core/pratom.h"
#include "database/prconsult.h"
#include "engine/prlush.h"
#include "host/prconsole.h"
#include "host/prsignal.h"

// The next number of the file: true with *value, or false where the text
// is not a number (or at the end). A number with a minus sign, or one too
// large for *value, gives a value above MAX_CONFIG_NUMBER: no size.
static bool next_number(FILE* f, unsigned long* value) {
  int c;
  do {
    c = getc(f);
  } while (c == ' ' || (c >= '\t' && c <= '\r'));
  bool negative = c == '-';
  if (c == '+' || c == '-') c = getc(f);
  if (c < '0' || c > '9') return false;
  unsigned long n = 0;
  for (; c >= '0' && c <= '9'; c = getc(f))
    if (n <= MAX_CONFIG_NUMBER)
      n = n * 10 + static_cast<unsigned long>(c - '0');
  if (c != EOF) ungetc(c, f);
  *value = negative ? MAX_CONFIG_NUMBER + 1 : n;
  return true;
}

bool read_config(uint16_t numbers[CONFIG_NUMBERS]) {
  FILE* f = open_text_file("quarvel.inf");
  if (!f) {
    // A file that is there but cannot be read is no missing file.
    if (errno == ENOENT || errno == ENOTDIR || errno == EISDIR)
      show_message("quarvel.inf missing using default configuration");
    else
      show_message("can't read quarvel.inf");
    return false;
  }
  // Reading stops at the first text that is not a number; a number above
  // 65535, or below 0, is unusable. Either way the size keeps its default.
  for (int i = 0; i < CONFIG_NUMBERS; ++i) {
    unsigned long value;
    if (!next_number(f, &value)) break;
    if (value <= MAX_CONFIG_NUMBER) numbers[i] = static_cast<uint16_t>(value);
  }
  if (ferror(f)) show_message("can't read quarvel.inf");
  fclose(f);
  return true;
}

static uint16_t buffer_size(uint16_t configured) {
  return configured < MIN_BUFFER_SIZE ? MIN_BUFFER_SIZE : configured;
}

void open_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower descriptors are open, so the new one is fd itself.
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd) _exit(1);  // no /dev/null: nothing can be safe
  }
}

void init_system() {
  host_start();
  uint16_t numbers[CONFIG_NUMBERS];
  for (int i = 0; i < 6; ++i)
    numbers[i] = DEFAULT_ZONE_SIZE;
  numbers[6] = numbers[7] = DEFAULT_BUFFER_SIZE;
  read_config(numbers);
  init_zones(numbers);
  TokenBufferSize = buffer_size(numbers[6]);
  FormatBufferSize = buffer_size(numbers[7]);
  TokenBuffer = static_cast<char*>(host_alloc(TokenBufferSize));
  FormatBuffer = static_cast<char*>(host_alloc(FormatBufferSize));
  clear_atoms();
  init_builtins();
  init_records();
  set_console_streams();
}

void run_program(int argc, char** argv) {
  open_standard_descriptors();
  install_signals();
  init_system();
  print_output("QUARVEL 2.O  \n");
  print_output("by Ostravin\n");
  // Nothing has run yet, so the tracer is off.
  consult_file("quarvel.ini", HEAP_ZONE, false);
  for (int i = 1; i < argc; ++i)
    consult_file(argv[i], HEAP_ZONE, false);
  if (run_initial_query("query.ini")) top_level();
  host_stop();
  host_exit(0);
}
