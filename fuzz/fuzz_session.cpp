// Fuzz target: arbitrary bytes as the typed session (queries, "More ?"
// answers, tracer keys) after a small program is loaded. The zones are
// small, so that the overflow reports are within reach of short inputs.
#include <cstring>

#include "fuzz/fuzz_runner.h"

// Heap and string zone just hold the program with room for a few queries;
// the stacks and the temp zone are 2000 bytes each.
static const char Config[] = "5000 6000 2000 2000 2000 2000 100 100\n";

static const char Program[] = R"(/* recursion, cut, assert and I/O */
(append () L L)
((append (H | T) L (H | R)) (append T L R))
((member X (X | _)))
((member X (_ | T)) (member X T))
((len () 0))
((len (_ | T) N) (len T M) (iplus M 1 N))
((max X Y X) (iless Y X) cut)
(max X Y Y)
((nat 0))
((nat N) (nat M) (iplus M 1 N))
((count N) (gennum I N) (display I) (nl) fail)
(count N)
((remember X) (assertz (seen_item X)) (asserta ((seen_first X))))
((scratch X) (temp_assertz (tmp X)) (tmp Y) (display Y) (clean_temp))
((save F X) (tell F) (display X) (nl) (told))
((load F X) (see F) (read X) (seen))
((word W) (read_word W))
((show X) (string_from X S) (writes S) (nl))
((loop N) (iless 0 N) cut (iminus N 1 M) (loop M))
(loop 0)
((cyc X) (eq X (f X)))
(eq X X)
((body P L) (first_clause P C) (body_clause C L))
)";

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz_file files[] = {
      {"quarvel.inf", reinterpret_cast<const uint8_t*>(Config), strlen(Config)},
      {"quarvel.ini", nullptr, 0},
      {"prog", reinterpret_cast<const uint8_t*>(Program), strlen(Program)},
  };
  const char* const args[] = {"prog"};
  fuzz_run(files, 3, data, size, args, 1);
  return 0;
}
