// prhead: compiling a clause's head into the kinds of its arguments.
#include "database/prhead.h"

void compile_head(clause_record* c) {
  c->compiled_head = 0;
  if (c->args->type != PAIR || !(c->is_temp || in_zone(StringZone, c))) return;
  head_code code = {};
  uint64_t seen = 0;
  // Marks the variable seen, and tells whether it was seen before; false
  // when it is numbered 64 or more.
  auto see = [&seen](const node& var, bool& before) {
    if (var.type != VAR) return false;
    int number = var_number(&var);
    if (number >= 64) return false;
    before = seen >> number & 1;
    seen |= uint64_t{1} << number;
    return true;
  };
  int bindings = 0;
  const node* a = c->args;
  for (; a->type == PAIR; a = &a->value.list->tail) {
    if (code.args == HEAD_CODE_ARGS) return;
    const node& arg = a->value.list->head;
    bool before = false;
    uint32_t kind;
    if (arg.type == PAIR) {
      bool tail_before = false;
      if (!see(arg.value.list->head, before) ||
          !see(arg.value.list->tail, tail_before) || tail_before)
        return;
      kind = before ? HEAD_LIST_AGAIN : HEAD_LIST_FIRST;
      bindings += 2;
    } else {
      if (!see(arg, before) || before) return;
      kind = HEAD_FIRST_VAR;
      bindings += 1;
    }
    code.kinds |= kind << (HEAD_KIND_BITS * code.args++);
  }
  if (a->type != ATOM) return;
  code.bindings = static_cast<uint8_t>(bindings);
  *static_cast<head_code*>(clause_code(c)) = code;
  c->compiled_head = 1;
}
