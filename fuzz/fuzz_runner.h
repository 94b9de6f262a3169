// fuzz_runner: runs the interpreter once per fuzz input, in a forked child
// inside a scratch directory, and turns every bad ending into abort() in the
// fuzzer's own process, where libFuzzer records the input.
//
// The interpreter ends the process itself (quit, end of input, overflow,
// fatal and internal errors), so each input needs a process of its own. The
// child's coverage counters are copied back to the parent before the child
// exits, so the fuzzer is guided as if the run had been in process.
//
// A run is a finding when the child
//   - dies by a signal (a crash, or SIGALRM: the per-input time limit),
//   - stops on a sanitizer report,
//   - exits with a status outside 0, 1, 2, 3 (and, with QFUZZ_STRICT=1,
//     also with 2 or 3, internal errors and failed assertions, and on the
//     "stray pointer!" report).
//
// Files the program names must be plain names without a slash: any other
// name fails to open, so see, tell, consult and logging stay inside the
// scratch directory. repeat and gennum stop the session (as quit does) after
// QFUZZ_LOOP_BUDGET calls, since a failure-driven loop over them runs for
// ever by request, not by fault.
//
// Environment: QFUZZ_TIMEOUT (seconds per input, default 5), QFUZZ_STRICT,
// QFUZZ_LOOP_BUDGET (default 20000), QFUZZ_KEEP=1 (print the child's
// standard output instead of discarding it: for replaying one input).
#pragma once
#include <cstddef>
#include <cstdint>

// One file written into the scratch directory before the run.
struct fuzz_file {
  const char* name;
  const uint8_t* data;
  size_t size;
};

// REQUIRES: called once, from LLVMFuzzerInitialize.
void fuzz_setup();

// Writes the files into an emptied scratch directory, runs the interpreter
// there with the arguments (program name excluded) and the typed bytes as
// standard input, waits for it and aborts on a finding.
void fuzz_run(const fuzz_file* files, int file_count, const uint8_t* typed,
              size_t typed_size, const char* const* args, int arg_count);
