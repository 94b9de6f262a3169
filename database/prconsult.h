// prconsult: loading source files and the clause store. Each predicate's
// clauses form one chain from its atom's definition, in the order they are
// tried; PredicateList holds every atom that ever received a clause.
#pragma once
#include "core/prterm.h"

constexpr int CONSULT_NAME_SIZE = 80;
// The name given to the most recent consult (cut to 79 characters).
extern char ConsultFileName[CONSULT_NAME_SIZE];

// Reads a file clause by clause into its predicates; with show_added, prints
// "adding " and each clause before it is stored. False when the file
// cannot be opened ("Can't load") or a clause is refused; a parse error ends
// the file early but counts as success.
bool consult_file(const char* name, int kind, bool show_added);
// A new clause record for head and body, and its predicate in *predicate;
// null after "Predicate not atom!" (the record stays allocated).
clause_record* make_clause(NODEPTR head, NODEPTR body, uint16_t env_size,
                           int kind, atom_entry** predicate);
// Where a clause was read: the name it was consulted by and the line its
// text begins on. Kept for each clause consult stores, outside every
// zone's charges (a block beside the string zone, with the names in a
// table of MAX_ORIGIN_FILES); file is null for a clause that was not read
// from a file (asserted, or past the table).
constexpr int MAX_ORIGIN_FILES = 64;
struct clause_origin {
  const char* file;
  int32_t line;  // 0 when unknown
};
clause_origin origin_of(const clause_record* c);
// Notes that c was read from the file being consulted, at TermLine.
void note_origin(clause_record* c);
// Appends the clause to the end of the predicate's chain.
void add_clause_last(clause_record* c, atom_entry* atom);
// Enters a user atom into PredicateList once; a builtin atom ends the
// program with "redefining builtin".
void register_predicate(atom_entry* atom);
