// Fuzz target: arbitrary bytes as a source file named on the command line.
// The session then lists every clause that was stored, so that the printer
// meets whatever the reader accepted.
#include <cstring>

#include "fuzz/fuzz_runner.h"

static const char Config[] = "8000 8000 4000 4000 4000 4000 100 100\n";
static const char Typed[] = "(listing)\n";

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz_file files[] = {
      {"quarvel.inf", reinterpret_cast<const uint8_t*>(Config), strlen(Config)},
      {"quarvel.ini", nullptr, 0},
      {"source", data, size},
  };
  const char* const args[] = {"source"};
  fuzz_run(files, 3, reinterpret_cast<const uint8_t*>(Typed), strlen(Typed),
           args, 1);
  return 0;
}
