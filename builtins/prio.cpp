// prio: placeholder routines, replaced by the family's implementation.
#include "builtins/prbltin.h"

int16_t bi_tell() {
  return BUILTIN_FAIL;
}

int16_t bi_telling() {
  return BUILTIN_FAIL;
}

int16_t bi_seeing() {
  return BUILTIN_FAIL;
}

int16_t bi_told() {
  return BUILTIN_FAIL;
}

int16_t bi_display() {
  return BUILTIN_FAIL;
}

int16_t bi_writes() {
  return BUILTIN_FAIL;
}

int16_t bi_nl() {
  return BUILTIN_FAIL;
}

int16_t bi_put() {
  return BUILTIN_FAIL;
}

int16_t bi_consult() {
  return BUILTIN_FAIL;
}

int16_t bi_see() {
  return BUILTIN_FAIL;
}

int16_t bi_seen() {
  return BUILTIN_FAIL;
}

int16_t bi_listing() {
  return BUILTIN_FAIL;
}

int16_t bi_logging() {
  return BUILTIN_FAIL;
}

int16_t bi_nologging() {
  return BUILTIN_FAIL;
}

int16_t bi_read() {
  return BUILTIN_FAIL;
}

int16_t bi_read_word() {
  return BUILTIN_FAIL;
}

int16_t bi_get() {
  return BUILTIN_FAIL;
}

void init_file_tables() {}
