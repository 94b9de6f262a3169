// prbltin: the builtin registry and the accessors builtin routines read
// their arguments through. A routine takes no parameters: the engine has
// set CurrentPredicate, GoalArgs and GoalEnv (the goal's argument list) and
// ND_builtin_next_nodeptr before the call. Terms a routine builds live on
// the control stack, so backtracking past the call releases them.
#pragma once
#include <cstdint>

#include "core/prterm.h"
#include "engine/prlush.h"
#include "engine/prunify.h"
#include "host/prerror.h"

// One builtin: its routine, its name, and the fewest and the most
// arguments it reads (as the manual's signatures give them; the program
// checker reports calls with fewer or more).
struct builtin_row {
  builtin_routine routine;
  const char* name;
  uint8_t min_args;
  uint8_t max_args;
};
// Every builtin, in registration order; a new builtin needs only its row
// here and its routine (see docs/internals.md).
extern const builtin_row BuiltinTable[];
extern const int BuiltinCount;  // the rows of BuiltinTable

// Registers the rows of BuiltinTable in order, before any other atom is
// made; LastBuiltin ends as the last row's atom.
void init_builtins();
void register_builtin(builtin_routine routine, const char* name);

// Reads the goal's arguments in order, walking its argument list once.
struct arg_reader {
  NODEPTR list;  // the rest of the argument list
  subst_cell* env;
  int number;  // of the argument read last
};

inline arg_reader read_args() {
  return {GoalArgs, GoalEnv, 0};
}

// Moves past the next argument: the list cell holding it, or null when the
// goal has no more.
inline pair* skip_arg(arg_reader& r) {
  ++r.number;
  if (!deref_local(r.list, r.env) || r.list->type != PAIR) return nullptr;
  pair* cell = r.list->value.list;
  r.list = &cell->tail;
  return cell;
}

// The next argument, dereferenced, or null when the goal has no more;
// DerefNode and DerefEnv hold its molecule afterwards.
inline NODEPTR next_arg(arg_reader& r) {
  pair* cell = skip_arg(r);
  if (!cell) return nullptr;
  dereference(&cell->head, r.env);
  return DerefNode;
}

// Argument n (from 1), dereferenced, or null when the goal has fewer;
// DerefNode and DerefEnv hold its molecule afterwards.
inline NODEPTR get_arg(int n) {
  arg_reader r = read_args();
  for (int i = 1; i < n; ++i)
    if (!skip_arg(r)) return nullptr;
  return next_arg(r);
}

// 1 when argument 1 has the type, 0 when not, BUILTIN_ERROR when missing.
int16_t arg1_is_type(int type);
// The missing-argument report when arg is null, the wrong-type report
// otherwise; returns null.
NODEPTR report_arg(NODEPTR arg, int n, int type);
// Argument n, which must be of the type; null after the missing-argument or
// wrong-type report (the routine then returns BUILTIN_ERROR).
inline NODEPTR of_type(NODEPTR arg, int n, int type) {
  return arg && arg->type == type ? arg : report_arg(arg, n, type);
}
inline NODEPTR typed_arg(int n, int type) {
  return of_type(get_arg(n), n, type);
}
// The next argument, which must be of the type, as typed_arg.
inline NODEPTR next_typed_arg(arg_reader& r, int type) {
  NODEPTR arg = next_arg(r);
  return of_type(arg, r.number, type);
}
// Unifies an argument already fetched, the molecule (argument, env), with a
// new control-stack node of the given contents: 1 or 0.
inline int16_t unify_new_node(NODEPTR argument, subst_cell* env, uint16_t type,
                              decltype(node::value) v) {
  NODEPTR value = static_cast<NODEPTR>(control_alloc(NODE_SIZE));
  value->type = type;
  value->value = v;
  subst_cell* base = reinterpret_cast<subst_cell*>(SubstStack.base);
  if (argument->type == VAR)  // unbound: it takes the new node
    return static_cast<int16_t>(bind(argument, env, value, base));
  return static_cast<int16_t>(unify(argument, env, value, base));
}

// Unifies argument n with a new control-stack node of the given contents:
// 1, 0, or BUILTIN_ERROR after the report when argument n is missing.
inline int16_t unify_arg_node(int n, uint16_t type, decltype(node::value) v) {
  if (!get_arg(n)) return arg_missing(n);
  return unify_new_node(DerefNode, DerefEnv, type, v);
}

inline decltype(node::value) int_value(int32_t value) {
  decltype(node::value) v;
  v.integer = value;
  return v;
}

// Unifies the next argument with a new control-stack integer, as
// unify_arg_node.
inline int16_t unify_next_int(arg_reader& r, int32_t value) {
  if (!next_arg(r)) return arg_missing(r.number);
  return unify_new_node(DerefNode, DerefEnv, INT, int_value(value));
}

// Unify argument n with a new node holding the value, as unify_arg_node.
inline int16_t unify_arg_int(int n, int32_t value) {
  return unify_arg_node(n, INT, int_value(value));
}
int16_t unify_arg_real(int n, double value);
int16_t unify_arg_clause(int n, clause_record* c);
int16_t unify_arg_atom(int n, atom_entry* atom);
int16_t unify_arg_string(int n, const char* text);

// The routines, by family.
// Input and output.
int16_t bi_tell();
int16_t bi_telling();
int16_t bi_seeing();
int16_t bi_told();
int16_t bi_display();
int16_t bi_writes();
int16_t bi_nl();
int16_t bi_put();
int16_t bi_consult();
int16_t bi_see();
int16_t bi_seen();
int16_t bi_listing();
int16_t bi_logging();
int16_t bi_nologging();
int16_t bi_read();
int16_t bi_read_word();
int16_t bi_get();
// Sets up the two file tables; called before the builtins are registered.
void init_file_tables();
// Control and type tests.
int16_t bi_fail();
int16_t bi_abort();
int16_t bi_quit();
int16_t bi_repeat();
int16_t bi_gennum();
int16_t bi_cut();
int16_t bi_integer();
int16_t bi_atom();
int16_t bi_interned();
int16_t bi_var();
int16_t bi_nonvar();
int16_t bi_atomic();
int16_t bi_real();
int16_t bi_string();
int16_t bi_builtin();
// Arithmetic and strings.
int16_t bi_string_from();
int16_t bi_string_length();
int16_t bi_string_nth();
int16_t bi_string_concat();
int16_t bi_string_suffix();
int16_t bi_rplus();
int16_t bi_rless();
int16_t bi_iplus();
int16_t bi_iminus();
int16_t bi_imult();
int16_t bi_iless();
int16_t bi_ileq();
int16_t bi_imodify();
// The clause database.
int16_t bi_body_clause();
int16_t bi_first_clause();
int16_t bi_next_clause();
int16_t bi_var_offset();
int16_t bi_var_name();
int16_t bi_first_predicate();
int16_t bi_next_predicate();
int16_t bi_asserta();
int16_t bi_assertz();
int16_t bi_temp_asserta();
int16_t bi_temp_assertz();
int16_t bi_remove_clause();
int16_t bi_clean_temp();
// Tracing and the system.
int16_t bi_trace();
int16_t bi_notrace();
int16_t bi_suspend_trace();
int16_t bi_resume_trace();
int16_t bi_reverse_trace_mode();
int16_t bi_no_reverse_trace_mode();
int16_t bi_clock();
int16_t bi_n_unifications();
int16_t bi_space_left();
int16_t bi_rand();
int16_t bi_newint();
