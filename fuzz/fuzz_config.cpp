// Fuzz target: the configuration file "quarvel.inf" and a session. The
// input's first line is the configuration; the rest, when there is any, is
// typed after the session program is loaded. Without a rest the session is
// a fixed one that uses every zone: temporary and permanent clauses with
// reals and strings, deep recursion up to the stack overflows, and a file
// written and read back.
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
  const uint8_t* end = static_cast<const uint8_t*>(memchr(data, '\n', size));
  size_t config_size = end ? static_cast<size_t>(end - data) + 1 : size;
  const uint8_t* typed = reinterpret_cast<const uint8_t*>(Typed);
  size_t typed_size = strlen(Typed);
  if (config_size < size) {
    typed = data + config_size;
    typed_size = size - config_size;
  }
  const fuzz_file files[] = {
      {"quarvel.inf", data, config_size},
      {"quarvel.ini", nullptr, 0},
      {"prog", reinterpret_cast<const uint8_t*>(SessionProgram),
       strlen(SessionProgram)},
  };
  const char* const args[] = {"prog"};
  fuzz_run(files, 3, typed, typed_size, args, 1);
  return 0;
}
