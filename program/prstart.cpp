// prstart: the start-up sequence.
#include "program/prstart.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "builtins/prbltin.h"
#include "core/pralloc.h"
#include "core/pratom.h"
#include "database/prconsult.h"
#include "host/prconfig.h"
#include "host/prconsole.h"
#include "host/prsignal.h"
#include "program/prtop.h"

static uint16_t buffer_size(uint16_t configured) {
  return configured < MIN_BUFFER_SIZE ? MIN_BUFFER_SIZE : configured;
}

void open_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    // Only EBADF marks a closed descriptor. With just 1 closed, the loop passes 0, opens /dev/null
    // for writing as 1, then passes 2.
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
  // Slots 0 to 5 hold zone sizes; slot 6 becomes TokenBufferSize and slot 7 FormatBufferSize.
  numbers[6] = numbers[7] = DEFAULT_BUFFER_SIZE;
  read_config(numbers);
  init_zones(numbers);
  // Both sizes are raised to the minimum before the allocations below, so each size variable
  // matches its buffer; put_real relies on that when it passes FormatBufferSize to snprintf.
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
  // A query.ini that cannot be opened yields 1, so the session still starts; only an initial query
  // that ends in LUSH_QUIT skips the top level.
  if (run_initial_query("query.ini")) top_level();
  host_stop();
  host_exit(0);
}
