// prarith: the integer, real and string builtins. Each works in one
// direction: its inputs must be bound to the named type, and its result is
// a new node on the control stack unified with the out argument. Inputs are
// fetched in argument order and the out argument last, inside the unify
// accessor, so a missing out argument is reported only once the inputs are
// found good.
#include <cstdint>
#include <cstring>

#include "builtins/prbltin.h"
#include "core/pralloc.h"
#include "database/prindex.h"
#include "engine/prunify.h"
#include "host/prconsole.h"
#include "host/prerror.h"
#include "printer/prprint.h"

// Arguments 1 and 2 as integers, read with r; false after the report of
// the first one missing or of another type.
static bool two_ints(arg_reader& r, int32_t* a, int32_t* b) {
  NODEPTR first = next_typed_arg(r, INT);
  if (!first) return false;
  *a = first->value.integer;
  NODEPTR second = next_typed_arg(r, INT);
  if (!second) return false;
  *b = second->value.integer;
  return true;
}

// Arguments 1 and 2 as reals, as two_ints.
static bool two_reals(double* x, double* y) {
  arg_reader r = read_args();
  NODEPTR first = next_typed_arg(r, REAL);
  if (!first) return false;
  *x = *first->value.real;
  NODEPTR second = next_typed_arg(r, REAL);
  if (!second) return false;
  *y = *second->value.real;
  return true;
}

int16_t bi_iplus() {
  int32_t a, b;
  arg_reader r = read_args();
  if (!two_ints(r, &a, &b)) return BUILTIN_ERROR;
  return unify_next_int(r, int_arith(INT_PLUS, a, b));
}

int16_t bi_iminus() {
  int32_t a, b;
  arg_reader r = read_args();
  if (!two_ints(r, &a, &b)) return BUILTIN_ERROR;
  return unify_next_int(r, int_arith(INT_MINUS, a, b));
}

int16_t bi_imult() {
  int32_t a, b;
  arg_reader r = read_args();
  if (!two_ints(r, &a, &b)) return BUILTIN_ERROR;
  return unify_next_int(r, int_arith(INT_TIMES, a, b));
}

int16_t bi_iless() {
  int32_t a, b;
  arg_reader r = read_args();
  if (!two_ints(r, &a, &b)) return BUILTIN_ERROR;
  return int_less(a, b) ? BUILTIN_SUCCESS : BUILTIN_FAIL;
}

int16_t bi_ileq() {
  int32_t a, b;
  arg_reader r = read_args();
  if (!two_ints(r, &a, &b)) return BUILTIN_ERROR;
  return int_less_or_equal(a, b) ? BUILTIN_SUCCESS : BUILTIN_FAIL;
}

// Overwrites the INT node argument 1 leads to, wherever it lives: a number
// of the query, of a builtin's result or of a stored clause, which then
// shows the new value to every later use. Not trailed, so backtracking
// keeps it. Argument 2 is fetched first. A stored number may be a clause's
// first argument, which the index keys the clause by: the chains with
// integer keys are indexed again.
int16_t bi_imodify() {
  NODEPTR value = typed_arg(2, INT);
  if (!value) return BUILTIN_ERROR;
  int32_t b = value->value.integer;
  NODEPTR target = typed_arg(1, INT);
  if (!target) return BUILTIN_ERROR;
  if (target->value.integer == b) return BUILTIN_SUCCESS;
  target->value.integer = b;
  if (!in_zone(ControlStack, target)) rekey_integer_clauses();
  return BUILTIN_SUCCESS;
}

int16_t bi_rplus() {
  double x, y;
  if (!two_reals(&x, &y)) return BUILTIN_ERROR;
  return unify_arg_real(3, x + y);
}

int16_t bi_rless() {
  double x, y;
  if (!two_reals(&x, &y)) return BUILTIN_ERROR;
  return x < y ? BUILTIN_SUCCESS : BUILTIN_FAIL;
}

// The text string_from gives for a dereferenced term (DerefEnv its
// environment), or null for a pair or a clause. Numbers and variables are
// formatted in FormatBuffer, as the printer shows them.
static const char* text_of(NODEPTR term) {
  switch (term->type) {
    case ATOM:
      return term->value.atom->name;
    case VAR:
      return variable_text(term, DerefEnv);
    case STRING:
      return term->value.string;
    case INT:
      return format_text("%ld", static_cast<long>(term->value.integer));
    case REAL:
      return format_text("%f", *term->value.real);
    default:
      return nullptr;
  }
}

int16_t bi_string_from() {
  NODEPTR term = get_arg(1);
  if (!term) return arg_missing(1);
  const char* text = text_of(term);
  if (!text) return BUILTIN_FAIL;
  return unify_arg_string(2, text);
}

int16_t bi_string_length() {
  NODEPTR s = typed_arg(1, STRING);
  if (!s) return BUILTIN_ERROR;
  return unify_arg_int(2, static_cast<int32_t>(strlen(s->value.string)));
}

// True when text holds at least count bytes before its NUL; reads no
// further than that NUL, so a far position costs no more than the string.
static bool holds_at_least(const char* text, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!text[i]) return false;
  }
  return true;
}

// Positions count from 1; length + 1 is the terminating NUL. Only the low
// 16 bits of the position count, read as signed. Position 0 and positions
// past the NUL lie outside the string and fail.
int16_t bi_string_nth() {
  NODEPTR n = typed_arg(1, INT);
  if (!n) return BUILTIN_ERROR;
  auto position =
      static_cast<int16_t>(static_cast<uint32_t>(n->value.integer) & 0xFFFF);
  if (position < 0) return BUILTIN_FAIL;
  NODEPTR s = typed_arg(2, STRING);
  if (!s) return BUILTIN_ERROR;
  const char* text = s->value.string;
  if (position == 0 || !holds_at_least(text, static_cast<size_t>(position - 1)))
    return BUILTIN_FAIL;
  // Bytes are sign-extended: codes 128 to 255 give -128 to -1.
  return unify_arg_int(3, static_cast<signed char>(text[position - 1]));
}

// s and t joined in a block of their own on the control stack, then
// copied into the result by the accessor.
int16_t bi_string_concat() {
  NODEPTR s = typed_arg(1, STRING);
  if (!s) return BUILTIN_ERROR;
  const char* first = s->value.string;
  NODEPTR t = typed_arg(2, STRING);
  if (!t) return BUILTIN_ERROR;
  const char* second = t->value.string;
  size_t first_length = strlen(first);
  size_t second_length = strlen(second);
  size_t total = first_length + second_length + 1;
  // A block that cannot fit overflows here, before its size is narrowed to
  // the allocator's 32 bits; the allocator would report the same.
  if (total >= static_cast<size_t>(ControlStack.end - ControlStack.top))
    stack_overflow("control stack");
  char* joined = alloc_chars(static_cast<uint32_t>(total), CONTROL_ZONE);
  memcpy(joined, first, first_length);
  memcpy(joined + first_length, second, second_length + 1);
  return unify_arg_string(3, joined);
}

// The string from its n-th character on: 1 gives all of it, length + 1 the
// empty string; n below 1 or past length + 1 fails.
int16_t bi_string_suffix() {
  NODEPTR n = typed_arg(1, INT);
  if (!n) return BUILTIN_ERROR;
  int32_t start = n->value.integer;
  if (start < 1) return BUILTIN_FAIL;
  NODEPTR s = typed_arg(2, STRING);
  if (!s) return BUILTIN_ERROR;
  const char* text = s->value.string;
  size_t skip = static_cast<size_t>(start) - 1;
  if (!holds_at_least(text, skip)) return BUILTIN_FAIL;
  return unify_arg_string(3, text + skip);
}
