// prarith: placeholder routines, replaced by the family's implementation.
#include "builtins/prbltin.h"

int16_t bi_string_from() {
  return BUILTIN_FAIL;
}

int16_t bi_string_length() {
  return BUILTIN_FAIL;
}

int16_t bi_string_nth() {
  return BUILTIN_FAIL;
}

int16_t bi_string_concat() {
  return BUILTIN_FAIL;
}

int16_t bi_string_suffix() {
  return BUILTIN_FAIL;
}

int16_t bi_rplus() {
  return BUILTIN_FAIL;
}

int16_t bi_rless() {
  return BUILTIN_FAIL;
}

int16_t bi_iplus() {
  return BUILTIN_FAIL;
}

int16_t bi_iminus() {
  return BUILTIN_FAIL;
}

int16_t bi_imult() {
  return BUILTIN_FAIL;
}

int16_t bi_iless() {
  return BUILTIN_FAIL;
}

int16_t bi_ileq() {
  return BUILTIN_FAIL;
}

int16_t bi_imodify() {
  return BUILTIN_FAIL;
}

