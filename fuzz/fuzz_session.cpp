// Fuzz target: arbitrary bytes as the typed session (queries, "More ?"
// answers, tracer keys) after a small program is loaded. The zones are
// small, so that the overflow reports are within reach of short inputs.
#include <cstring>

#include "fuzz/fuzz_runner.h"
#include "fuzz/session_program.h"

// Heap and string zone just hold the program with room for a few queries;
// the stacks and the temp zone are 2000 bytes each.
static const char Config[] = "5000 6000 2000 2000 2000 2000 100 100\n";

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz_file files[] = {
      {"quarvel.inf", reinterpret_cast<const uint8_t*>(Config), strlen(Config)},
      {"quarvel.ini", nullptr, 0},
      {"prog", reinterpret_cast<const uint8_t*>(SessionProgram),
       strlen(SessionProgram)},
  };
  const char* const args[] = {"prog"};
  fuzz_run(files, 3, data, size, args, 1);
  return 0;
}
