// Fuzz target: arbitrary bytes as a program for the checker, through the C
// entry the page calls, in process: whatever the text, a check must return
// (a check that ends the process, crashes or reads out of bounds is a
// finding). It runs in a scratch folder of its own, so no quarvel.inf or
// quarvel.ini of the caller's is read.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "checker/prcheck.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char scratch[] = "/tmp/quarvel-fuzz-check-XXXXXX";
  if (!mkdtemp(scratch) || chdir(scratch) != 0) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static char report[1 << 16];
  quarvel_check_text("fuzz.pl", reinterpret_cast<const char*>(data),
                     static_cast<int>(size), report, sizeof report);
  return 0;
}
