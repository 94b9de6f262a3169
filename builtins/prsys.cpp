// prsys: placeholder routines, replaced by the family's implementation.
#include "builtins/prbltin.h"

int16_t bi_trace() {
  return BUILTIN_FAIL;
}

int16_t bi_notrace() {
  return BUILTIN_FAIL;
}

int16_t bi_suspend_trace() {
  return BUILTIN_FAIL;
}

int16_t bi_resume_trace() {
  return BUILTIN_FAIL;
}

int16_t bi_reverse_trace_mode() {
  return BUILTIN_FAIL;
}

int16_t bi_no_reverse_trace_mode() {
  return BUILTIN_FAIL;
}

int16_t bi_clock() {
  return BUILTIN_FAIL;
}

int16_t bi_n_unifications() {
  return BUILTIN_FAIL;
}

int16_t bi_space_left() {
  return BUILTIN_FAIL;
}

int16_t bi_rand() {
  return BUILTIN_FAIL;
}

int16_t bi_newint() {
  return BUILTIN_FAIL;
}

