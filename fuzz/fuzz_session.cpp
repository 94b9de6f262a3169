// Fuzz target: arbitrary bytes as the typed session (queries, "More ?"
// answers, tracer keys) after a small program is loaded. The zones are
// small, so that the overflow reports are within reach of short inputs.
#include <cstring>

#include "fuzz/fuzz_runner.h"
#include "fuzz/session_program.h"

// Heap and string zone hold the program with room for the queries of a
// long session; the stacks and the temp zone are 2000 bytes each, but the
// trail is 800: a binding takes 4 bytes of trail and its cell 8 of the
// substitution stack, so a trail of half the stack's size would never be
// the first to overflow.
static const char Config[] = "16000 12000 2000 800 2000 2000 100 100\n";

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
