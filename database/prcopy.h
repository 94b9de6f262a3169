// prcopy: copying run-time terms into stored clauses, and linking clauses
// into their predicates' chains at a position or taking them out.
//
// A stored clause must not depend on the control stack or the substitution
// stack. The copy replaces every bound variable by a copy of its value and
// numbers the unbound ones afresh, in the order a head-before-tail walk of
// the head and then the body first meets them; every node and pair is new
// in the target zone. Strings and reals are shared unless they would not
// live as long as the clause: those in the control stack, and those in the
// temp zone while copying into the permanent store, are copied too.
//
// A clause term is checked whole before anything is allocated, so a refused
// term leaves no records behind: it must hold no clause reference, at most
// MAX_CLAUSE_VARS distinct unbound variables and at most MAX_COPY_CELLS list
// cells (a cyclic term, made by unification without occurs check, never
// ends and is refused by the last bound). The copy itself keeps the same
// bounds: a term left over from a temporary clause that clean_temp dropped
// may lie in temp storage that the copy is reusing.
#pragma once
#include <cstdint>

#include "core/pralloc.h"
#include "core/prterm.h"
#include "reader/prparse.h"

// List cells one clause copy may hold: one more pair than this would not
// fit into the largest zone there can be (65535 bytes), so no term beyond
// it could ever be stored. It also bounds the pairs whose tails wait while
// their heads are walked, which the copy keeps on an explicit stack.
constexpr uint32_t MAX_COPY_CELLS = 0xFFFF / charged(PAIR_SIZE);
static_assert(MAX_COPY_CELLS <= MAX_TERM_DEPTH,
              "the cell bound keeps the copy within the nesting bound");

// The unbound variables met during the current copy, each identified by its
// substitution cell; entry k becomes variable k.
extern subst_cell* CopyVarMap[MAX_CLAUSE_VARS];
extern int16_t CopyVarCount;

// A new clause made from the clause term (term, env) in the zone `kind`
// selects, with its predicate in *predicate; the clause is not linked yet.
// Null after "You did not give me a list", "The tail is not a list",
// "Illegal data type in assert", "Predicate not atom!", the too-many-
// variables or too-large message, or silently when the first element is
// neither an atom nor a list.
clause_record* clause_from_term(int kind, NODEPTR term, subst_cell* env,
                                atom_entry** predicate);
// Fills target with a copy of the dereferenced molecule (source, env),
// numbering its unbound variables on from those already in CopyVarMap.
// False after the messages of a refused term, which has allocated nothing.
bool copy_term(int kind, NODEPTR target, NODEPTR source, subst_cell* env);

// Copies the clause term and appends it to its predicate's chain.
bool assert_last(int kind, NODEPTR term, subst_cell* env);
// Copies the clause term and makes it its predicate's first clause.
bool assert_first(int kind, NODEPTR term, subst_cell* env);
// Copies the clause term and makes it clause number n of its predicate;
// false, with nothing copied, for n below 1, and false when the predicate
// has fewer than n - 1 clauses (the copy is then linked nowhere).
bool assert_at(int kind, NODEPTR term, subst_cell* env, int32_t n);
// Links the clause as number n (2 or more) of the atom's chain; false when
// the chain has fewer than n - 1 clauses. A builtin atom ends the program
// with "redefining builtin".
bool insert_clause_at(clause_record* c, atom_entry* atom, int32_t n);
// Unlinks the clause from the atom's chain; false when it is not there.
// The clause keeps its own next and its storage.
bool remove_clause_from(atom_entry* atom, clause_record* c);

// Unlinks every temporary clause from every user predicate and empties the
// temp zone.
void remove_temp_clauses();
