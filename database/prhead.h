// prhead: the compiled form of a clause's head, made when the clause is
// stored and kept in the clause's code shadow (core/pralloc.h), outside
// every zone's charges.
//
// A head is compiled when its argument list is a proper list of 1 to
// HEAD_CODE_ARGS arguments ending with an atom, each argument a variable
// met for the first time or a list cell (X|Y) of a variable X and a
// variable Y met for the first time (only variables numbered below 64
// count): (loop I N S0 S), (app (H|T) L (H|R)). The form gives each
// argument's kind, two bits an argument from the lowest, and the most
// bindings its walk (engine/prunify.h, unify_compiled_walk) makes, so that
// the trail's room is tested once for them all. The head's nodes are still
// read for the variables' cells; they never change.
#pragma once
#include <cstdint>

#include "core/pralloc.h"
#include "core/prterm.h"

// What an argument of a compiled head is.
enum head_kind : uint32_t {
  HEAD_FIRST_VAR = 0,   // a variable met for the first time
  HEAD_LIST_FIRST = 1,  // (X|Y), X met for the first time
  HEAD_LIST_AGAIN = 3,  // (X|Y), X met before
};
constexpr uint32_t HEAD_KIND_BITS = 2;
constexpr uint32_t HEAD_KIND_LIST = 1;   // the bit of both list kinds
constexpr uint32_t HEAD_KIND_AGAIN = 2;  // the bit of HEAD_LIST_AGAIN

struct head_code {
  uint32_t kinds;    // a head_kind an argument, the first in the lowest bits
  uint8_t args;      // the head's arguments, 1 to HEAD_CODE_ARGS
  uint8_t bindings;  // the most bindings the compiled walk makes
};
static_assert(sizeof(head_code) <= native_size(CLAUSE_SIZE));
constexpr int HEAD_CODE_ARGS = 32 / HEAD_KIND_BITS;

inline const head_code* head_code_of(const clause_record* c) {
  return static_cast<const head_code*>(clause_code(c));
}

// Compiles the head of c, a record of the string zone or the temp zone, when
// it can be compiled, and sets c->compiled_head to say whether it was.
void compile_head(clause_record* c);
