// prsys: the tracing switches and the system figures.
//
// The tracing builtins only set the tracer's flags; the loop and the tracer
// read them at the next port. The system builtins hand out figures of the
// running interpreter and numbers from two generators of their own.
#include "builtins/prbltin.h"
#include "core/pralloc.h"
#include "engine/prlush.h"
#include "engine/prtrace.h"
#include "host/prconsole.h"

constexpr int ZONE_COUNT = 6;  // the figures zone_space hands out

// The pseudo-random generator: a 31-bit linear congruential step, never
// seeded, so every run on every host draws the same sequence. Bits 16 to 30
// of the state give 0 .. 32767.
constexpr uint32_t RAND_MULTIPLIER = 1103515245u;
constexpr uint32_t RAND_INCREMENT = 12345u;
constexpr uint32_t RAND_STATE_MASK = 0x7fffffffu;
constexpr uint32_t RAND_RESULT_MASK = 0x7fffu;

static uint32_t RandState = 1;
// newint's counter: 0 at start-up, advanced by every call, never reset.
static uint32_t NewintCounter;

static int16_t next_random() {
  RandState = (RandState * RAND_MULTIPLIER + RAND_INCREMENT) & RAND_STATE_MASK;
  return static_cast<int16_t>((RandState >> 16) & RAND_RESULT_MASK);
}

int16_t bi_trace() {
  TraceLevel = 1;
  TraceVisible = 1;
  return BUILTIN_SUCCESS;
}

int16_t bi_notrace() {
  TraceLevel = 0;
  return BUILTIN_SUCCESS;
}

// The level may go below 0 or above 2; the loop only asks > 0 and >= 2.
int16_t bi_suspend_trace() {
  TraceLevel = static_cast<int16_t>(TraceLevel - 1);
  return BUILTIN_SUCCESS;
}

int16_t bi_resume_trace() {
  TraceLevel = static_cast<int16_t>(TraceLevel + 1);
  return BUILTIN_SUCCESS;
}

int16_t bi_reverse_trace_mode() {
  ReverseTraceMode = 1;
  return BUILTIN_SUCCESS;
}

int16_t bi_no_reverse_trace_mode() {
  ReverseTraceMode = 0;
  return BUILTIN_SUCCESS;
}

int16_t bi_clock() {
  return unify_arg_int(1, elapsed_time());
}

int16_t bi_n_unifications() {
  return unify_arg_int(1, static_cast<int32_t>(UnificationCount));
}

// The figures are taken before any result node is built. One that does not
// unify is passed over; a missing argument ends the call at its position,
// the earlier ones having been bound.
int16_t bi_space_left() {
  uint16_t space[ZONE_COUNT];
  zone_space(space);
  for (int k = 1; k <= ZONE_COUNT; ++k) {
    if (unify_arg_int(k, space[k - 1]) == BUILTIN_ERROR) return BUILTIN_ERROR;
  }
  return BUILTIN_SUCCESS;
}

// r mod (limit + 1), truncated toward zero, so never negative. The sum is
// taken in 64 bits: a limit of 2147483647 must not overflow. A limit of -1
// leaves no number to draw (the divisor would be 0): the goal fails and the
// sequence is not advanced.
int16_t bi_rand() {
  NODEPTR limit = typed_arg(2, INT);
  if (!limit) return BUILTIN_ERROR;
  int64_t divisor = int64_t{limit->value.integer} + 1;
  if (divisor == 0) return BUILTIN_FAIL;
  int64_t r = next_random();
  return unify_arg_int(1, static_cast<int32_t>(r % divisor));
}

// The counter advances before the unification, so a call that fails or
// misses its argument still uses up a number; backtracking keeps it.
int16_t bi_newint() {
  uint32_t value = NewintCounter++;
  return unify_arg_int(1, static_cast<int32_t>(value));
}
