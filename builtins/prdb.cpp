// prdb: placeholder routines, replaced by the family's implementation.
#include "builtins/prbltin.h"

int16_t bi_body_clause() {
  return BUILTIN_FAIL;
}

int16_t bi_first_clause() {
  return BUILTIN_FAIL;
}

int16_t bi_next_clause() {
  return BUILTIN_FAIL;
}

int16_t bi_var_offset() {
  return BUILTIN_FAIL;
}

int16_t bi_var_name() {
  return BUILTIN_FAIL;
}

int16_t bi_first_predicate() {
  return BUILTIN_FAIL;
}

int16_t bi_next_predicate() {
  return BUILTIN_FAIL;
}

int16_t bi_asserta() {
  return BUILTIN_FAIL;
}

int16_t bi_assertz() {
  return BUILTIN_FAIL;
}

int16_t bi_temp_asserta() {
  return BUILTIN_FAIL;
}

int16_t bi_temp_assertz() {
  return BUILTIN_FAIL;
}

int16_t bi_remove_clause() {
  return BUILTIN_FAIL;
}

int16_t bi_clean_temp() {
  return BUILTIN_FAIL;
}

