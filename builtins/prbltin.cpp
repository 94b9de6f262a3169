// prbltin: registration and argument access.
#include "builtins/prbltin.h"

#include "core/pralloc.h"
#include "core/pratom.h"
#include "engine/prlush.h"
#include "engine/prunify.h"
#include "host/prerror.h"

// Ties each builtin's name to its routine and gives routines the out-of-line half of argument
// access. At startup the table's rows become atoms that carry their routines. When a goal runs,
// its routine tests or fetches arguments through these helpers and hands back a result by unifying
// a new control-stack node with an out argument. The helpers rely on DerefNode and DerefEnv, which
// every argument fetch overwrites.
const builtin_row BuiltinTable[] = {
    {bi_tell, "tell"},
    {bi_telling, "telling"},
    {bi_seeing, "seeing"},
    {bi_told, "told"},
    {bi_display, "display"},
    {bi_writes, "writes"},
    {bi_nl, "nl"},
    {bi_put, "put"},
    {bi_fail, "fail"},
    {bi_abort, "abort"},
    {bi_quit, "quit"},
    {bi_repeat, "repeat"},
    {bi_gennum, "gennum"},
    {bi_cut, "cut"},
    {bi_consult, "consult"},
    {bi_see, "see"},
    {bi_seen, "seen"},
    {bi_listing, "listing"},
    {bi_trace, "trace"},
    {bi_notrace, "notrace"},
    {bi_suspend_trace, "suspend_trace"},
    {bi_resume_trace, "resume_trace"},
    {bi_reverse_trace_mode, "reverse_trace_mode"},
    {bi_no_reverse_trace_mode, "no_reverse_trace_mode"},
    {bi_logging, "logging"},
    {bi_nologging, "nologging"},
    {bi_integer, "integer"},
    {bi_atom, "atom"},
    {bi_interned, "interned"},
    {bi_var, "var"},
    {bi_nonvar, "nonvar"},
    {bi_atomic, "atomic"},
    {bi_real, "real"},
    {bi_string, "string"},
    {bi_builtin, "builtin"},
    {bi_string_from, "string_from"},
    {bi_string_length, "string_length"},
    {bi_string_nth, "string_nth"},
    {bi_string_concat, "string_concat"},
    {bi_string_suffix, "string_suffix"},
    {bi_rplus, "rplus"},
    {bi_rless, "rless"},
    {bi_iplus, "iplus"},
    {bi_iminus, "iminus"},
    {bi_imult, "imult"},
    {bi_iless, "iless"},
    {bi_ileq, "ileq"},
    {bi_imodify, "imodify"},
    {bi_body_clause, "body_clause"},
    {bi_first_clause, "first_clause"},
    {bi_next_clause, "next_clause"},
    {bi_var_offset, "var_offset"},
    {bi_var_name, "var_name"},
    {bi_first_predicate, "first_predicate"},
    {bi_next_predicate, "next_predicate"},
    {bi_asserta, "asserta"},
    {bi_assertz, "assertz"},
    {bi_temp_asserta, "temp_asserta"},
    {bi_temp_assertz, "temp_assertz"},
    {bi_remove_clause, "remove_clause"},
    {bi_clean_temp, "clean_temp"},
    {bi_read, "read"},
    {bi_read_word, "read_word"},
    {bi_get, "get"},
    {bi_clock, "clock"},
    {bi_n_unifications, "n_unifications"},
    {bi_space_left, "space_left"},
    {bi_rand, "rand"},
    {bi_newint, "newint"},
};
const int BuiltinCount = sizeof BuiltinTable / sizeof BuiltinTable[0];

// LastBuiltin moves on with each call, so the order of calls decides where it ends.
void register_builtin(builtin_routine routine, const char* name) {
  atom_entry* e = intern_atom(name);
  e->definition.routine = routine;
  LastBuiltin = e;
}

// The file tables are set up first, and the inline marking comes last, when every row's atom has
// its routine.
void init_builtins() {
  init_file_tables();
  for (const builtin_row& row : BuiltinTable)
    register_builtin(row.routine, row.name);
  mark_inline_builtins();
}

// The test sees the dereferenced argument, so a variable bound to 5 counts as INT, not VAR.
// Type-test builtins return the result unchanged as their own.
int16_t arg1_is_type(int type) {
  NODEPTR arg = get_arg(1);
  if (!arg) return arg_missing(1);
  return arg->type == type ? 1 : 0;
}

// The constant null lets of_type report and fail in one expression.
NODEPTR report_arg(NODEPTR arg, int n, int type) {
  if (!arg)
    arg_missing(n);
  else
    arg_type_error(n, type);
  return nullptr;
}

// A REAL node only points to its double, so the number gets its own control-stack cell. The
// argument is fetched first, so a missing one costs no allocation.
int16_t unify_arg_real(int n, double value) {
  NODEPTR arg = get_arg(n);
  if (!arg) return arg_missing(n);
  // Taken at once, while DerefEnv still belongs to this argument.
  subst_cell* env = DerefEnv;
  decltype(node::value) v;
  v.real = alloc_real(CONTROL_ZONE);
  *v.real = value;
  return unify_new_node(arg, env, REAL, v);
}

// The node points at the record itself; no clause is copied.
int16_t unify_arg_clause(int n, clause_record* c) {
  decltype(node::value) v;
  v.clause = c;
  return unify_arg_node(n, CLAUSE, v);
}

int16_t unify_arg_atom(int n, atom_entry* atom) {
  decltype(node::value) v;
  v.atom = atom;
  return unify_arg_node(n, ATOM, v);
}

// Copying lets callers pass a shared buffer such as TokenBuffer, or the inside of another string:
// string_suffix with 3 and "hello" passes a pointer to "llo".
int16_t unify_arg_string(int n, const char* text) {
  NODEPTR arg = get_arg(n);
  if (!arg) return arg_missing(n);
  subst_cell* env = DerefEnv;
  decltype(node::value) v;
  v.string = copy_text(text, CONTROL_ZONE);
  return unify_new_node(arg, env, STRING, v);
}
