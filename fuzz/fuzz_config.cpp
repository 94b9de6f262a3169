// Fuzz target: arbitrary bytes as the configuration file "quarvel.inf",
// followed by the session program and a fixed session that uses every zone:
// temporary and permanent clauses with reals and strings, deep recursion up
// to the stack overflows, and a file written and read back.
#include <cstring>

#include "fuzz/fuzz_runner.h"
#include "fuzz/session_program.h"

static const char Typed[] =
    R"(((temp_assertz (t 1.5 "s" (a b))) (t X Y Z) (display X) (nl))
((remember 2.5) (seen_item R) (string_from R S) (string_concat S "xx" C))
((space_left A B C D E F))
(scratch "text")
((save "f" (g 1 "two" 3.0)) (load "f" T) (display T))
((len (a b c d e f g h) N) (display N) (nl))
(listing)
((nat N) (iless 100 N))
((nat N) (iless 10000 N))
y
)";

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz_file files[] = {
      {"quarvel.inf", data, size},
      {"quarvel.ini", nullptr, 0},
      {"prog", reinterpret_cast<const uint8_t*>(SessionProgram),
       strlen(SessionProgram)},
  };
  const char* const args[] = {"prog"};
  fuzz_run(files, 3, reinterpret_cast<const uint8_t*>(Typed), strlen(Typed),
           args, 1);
  return 0;
}
