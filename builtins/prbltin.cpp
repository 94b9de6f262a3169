// prbltin: registration and argument access.
#include "builtins/prbltin.h"

#include "core/pralloc.h"
#include "core/pratom.h"
#include "engine/prlush.h"
#include "engine/prunify.h"
#include "host/prerror.h"

// Ties each builtin's name to its routine at startup and gives the routines their out-of-line
// argument helpers. init_builtins walks the table and interns one atom per row, moving LastBuiltin
// along as it goes, so row names must be distinct. The unify_arg functions fetch an argument,
// build a value and unify the two, returning a result the routine can pass straight on.
const builtin_row BuiltinTable[] = {
    {bi_tell, "tell", 1, 1},
    {bi_telling, "telling", 1, 1},
    {bi_seeing, "seeing", 1, 1},
    {bi_told, "told", 0, 0},
    {bi_display, "display", 1, 2},
    {bi_writes, "writes", 1, 1},
    {bi_nl, "nl", 0, 0},
    {bi_put, "put", 1, 1},
    {bi_fail, "fail", 0, 0},
    {bi_abort, "abort", 0, 0},
    {bi_quit, "quit", 0, 0},
    {bi_repeat, "repeat", 0, 0},
    {bi_gennum, "gennum", 2, 2},
    {bi_cut, "cut", 0, 0},
    {bi_consult, "consult", 1, 1},
    {bi_see, "see", 1, 1},
    {bi_seen, "seen", 0, 0},
    {bi_listing, "listing", 0, 1},
    {bi_trace, "trace", 0, 0},
    {bi_notrace, "notrace", 0, 0},
    {bi_suspend_trace, "suspend_trace", 0, 0},
    {bi_resume_trace, "resume_trace", 0, 0},
    {bi_reverse_trace_mode, "reverse_trace_mode", 0, 0},
    {bi_no_reverse_trace_mode, "no_reverse_trace_mode", 0, 0},
    {bi_logging, "logging", 1, 1},
    {bi_nologging, "nologging", 0, 0},
    {bi_integer, "integer", 1, 1},
    {bi_atom, "atom", 1, 1},
    {bi_interned, "interned", 2, 2},
    {bi_var, "var", 1, 1},
    {bi_nonvar, "nonvar", 1, 1},
    {bi_atomic, "atomic", 1, 1},
    {bi_real, "real", 1, 1},
    {bi_string, "string", 1, 1},
    {bi_builtin, "builtin", 1, 1},
    {bi_string_from, "string_from", 2, 2},
    {bi_string_length, "string_length", 2, 2},
    {bi_string_nth, "string_nth", 3, 3},
    {bi_string_concat, "string_concat", 3, 3},
    {bi_string_suffix, "string_suffix", 3, 3},
    {bi_rplus, "rplus", 3, 3},
    {bi_rless, "rless", 2, 2},
    {bi_iplus, "iplus", 3, 3},
    {bi_iminus, "iminus", 3, 3},
    {bi_imult, "imult", 3, 3},
    {bi_iless, "iless", 2, 2},
    {bi_ileq, "ileq", 2, 2},
    {bi_imodify, "imodify", 2, 2},
    {bi_body_clause, "body_clause", 2, 2},
    {bi_first_clause, "first_clause", 2, 2},
    {bi_next_clause, "next_clause", 2, 2},
    {bi_var_offset, "var_offset", 2, 2},
    {bi_var_name, "var_name", 2, 2},
    {bi_first_predicate, "first_predicate", 1, 1},
    {bi_next_predicate, "next_predicate", 2, 2},
    {bi_asserta, "asserta", 1, 2},
    {bi_assertz, "assertz", 1, 1},
    {bi_temp_asserta, "temp_asserta", 1, 2},
    {bi_temp_assertz, "temp_assertz", 1, 1},
    {bi_remove_clause, "remove_clause", 1, 1},
    {bi_clean_temp, "clean_temp", 0, 0},
    {bi_read, "read", 1, 1},
    {bi_read_word, "read_word", 1, 1},
    {bi_get, "get", 1, 1},
    {bi_clock, "clock", 1, 1},
    {bi_n_unifications, "n_unifications", 1, 1},
    {bi_space_left, "space_left", 6, 6},
    {bi_rand, "rand", 2, 2},
    {bi_newint, "newint", 1, 1},
};
// The header declares the table without a size, so other files can only learn its length here.
const int BuiltinCount = sizeof BuiltinTable / sizeof BuiltinTable[0];

void register_builtin(builtin_routine routine, const char* name) {
  // A name already interned would yield the same atom: the later routine would replace the earlier
  // one, and there would be fewer builtin atoms than rows.
  atom_entry* e = intern_atom(name);
  e->definition.routine = routine;
  LastBuiltin = e;
}

void init_builtins() {
  init_file_tables();
  for (const builtin_row& row : BuiltinTable)
    register_builtin(row.routine, row.name);
  // Runs last, when every row has its atom and routine.
  mark_inline_builtins();
}

// The type tests return this result as their own outcome. An unbound argument dereferences to a
// VAR node, so it gives 0 for INT, not an error.
int16_t arg1_is_type(int type) {
  NODEPTR arg = get_arg(1);
  if (!arg) return arg_missing(1);
  return arg->type == type ? 1 : 0;
}

// The failing path of of_type. An unbound variable is not null, so iplus with an unbound first
// argument gets the wrong-type report for argument 1.
NODEPTR report_arg(NODEPTR arg, int n, int type) {
  if (!arg)
    arg_missing(n);
  else
    arg_type_error(n, type);
  return nullptr;
}

int16_t unify_arg_real(int n, double value) {
  NODEPTR arg = get_arg(n);
  if (!arg) return arg_missing(n);
  // DerefEnv is shared and the next dereference overwrites it, so it is saved with arg before
  // anything else runs.
  subst_cell* env = DerefEnv;
  decltype(node::value) v;
  // A node holds only a pointer to its real, so the double needs its own cell, released with the
  // node on backtracking.
  v.real = alloc_real(CONTROL_ZONE);
  *v.real = value;
  return unify_new_node(arg, env, REAL, v);
}

int16_t unify_arg_clause(int n, clause_record* c) {
  decltype(node::value) v;
  // The node points at the record itself; clause_arg in prdb therefore checks that the clause is
  // still alive.
  v.clause = c;
  return unify_arg_node(n, CLAUSE, v);
}

int16_t unify_arg_atom(int n, atom_entry* atom) {
  decltype(node::value) v;
  v.atom = atom;
  return unify_arg_node(n, ATOM, v);
}

int16_t unify_arg_string(int n, const char* text) {
  NODEPTR arg = get_arg(n);
  if (!arg) return arg_missing(n);
  subst_cell* env = DerefEnv;
  decltype(node::value) v;
  // The copy lets callers pass text that will be reused, such as TokenBuffer, or a pointer into
  // the middle of another string, as string_suffix does.
  v.string = copy_text(text, CONTROL_ZONE);
  return unify_new_node(arg, env, STRING, v);
}
