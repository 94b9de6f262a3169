// prcontrol: control builtins and type tests.
#include "builtins/prbltin.h"
#include "core/pratom.h"
#include "engine/prlush.h"
#include "engine/prunify.h"
#include "host/prerror.h"

constexpr int GENNUM_ASSERT_LINE = 491;

int16_t bi_fail() {
  return BUILTIN_FAIL;
}

int16_t bi_abort() {
  return BUILTIN_ABORT;
}

int16_t bi_quit() {
  return BUILTIN_QUIT;
}

int16_t bi_repeat() {
  return BUILTIN_ND_SUCCESS;
}

int16_t bi_cut() {
  cut_alternatives();
  return BUILTIN_SUCCESS;
}

// Hands out 0 .. limit on backtracking; the counter is an INT node on the
// control stack below the goal's choice frame, the first thing the call
// made. On a redo the control stack stands at that frame, and what lies
// between the counter and the frame is the last answer: it is given back
// before the next is made, so a loop over gennum runs in constant space.
int16_t bi_gennum() {
  NODEPTR limit_arg = typed_arg(2, INT);
  if (!limit_arg) return BUILTIN_ERROR;
  int32_t limit = limit_arg->value.integer;
  if (limit < 0) return BUILTIN_FAIL;
  if (!ND_builtin_next_nodeptr) {
    ND_builtin_next_nodeptr = alloc_node(CONTROL_ZONE);
    ND_builtin_next_nodeptr->type = INT;
    ND_builtin_next_nodeptr->value.integer = 0;
  } else {
    ControlStack.top = reinterpret_cast<char*>(ND_builtin_next_nodeptr) +
                       native_size(NODE_SIZE);
  }
  PR_ASSERT(ND_builtin_next_nodeptr->type == INT, "prbltin",
            GENNUM_ASSERT_LINE);
  int32_t counter = ND_builtin_next_nodeptr->value.integer;
  if (counter == limit) return unify_arg_int(1, limit);
  NODEPTR number = get_arg(1);
  if (!number) return arg_missing(1);
  if (number->type == VAR) {
    int16_t result = unify_arg_int(1, counter);
    ND_builtin_next_nodeptr->value.integer = counter + 1;
    return result == 1 ? static_cast<int16_t>(BUILTIN_ND_SUCCESS) : result;
  }
  // A bound number is only tested; anything but an integer fails.
  if (number->type != INT) return BUILTIN_FAIL;
  return number->value.integer <= limit ? BUILTIN_SUCCESS : BUILTIN_FAIL;
}

int16_t bi_integer() {
  return arg1_is_type(INT);
}

int16_t bi_atom() {
  return arg1_is_type(ATOM);
}

int16_t bi_real() {
  return arg1_is_type(REAL);
}

int16_t bi_string() {
  return arg1_is_type(STRING);
}

int16_t bi_var() {
  return arg1_is_type(VAR);
}

int16_t bi_nonvar() {
  int16_t is_var = arg1_is_type(VAR);
  if (is_var == BUILTIN_ERROR) return BUILTIN_ERROR;
  return is_var ? BUILTIN_FAIL : BUILTIN_SUCCESS;
}

int16_t bi_atomic() {
  NODEPTR arg = get_arg(1);
  if (!arg) return arg_missing(1);
  switch (arg->type) {
    case ATOM:
    case STRING:
    case INT:
    case REAL:
      return BUILTIN_SUCCESS;
    default:
      return BUILTIN_FAIL;
  }
}

int16_t bi_interned() {
  NODEPTR name = typed_arg(1, STRING);
  if (!name) return BUILTIN_ERROR;
  atom_entry* atom = find_atom(name->value.string);
  if (!atom) return BUILTIN_FAIL;
  return unify_arg_atom(2, atom);
}

int16_t bi_builtin() {
  NODEPTR atom = typed_arg(1, ATOM);
  if (!atom) return BUILTIN_ERROR;
  return is_builtin_atom(atom->value.atom) ? BUILTIN_SUCCESS : BUILTIN_FAIL;
}
