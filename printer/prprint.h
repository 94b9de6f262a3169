// prprint: writing terms back in the list syntax. print_molecule writes a
// term instance, dereferencing its variables (shown as _n_e); display_node
// writes a stored skeleton (variables as _n). Every operation returns the
// number of characters written through print_output. A cyclic term (a
// variable bound to a term that contains it) prints its repeated list as
// "..."; any walk also stops with "..." past MAX_TERM_DEPTH nested lists or
// MAX_PRINT_CELLS list cells, so printing is bounded whatever the term.
#pragma once
#include <cstdint>

#include "core/prterm.h"

// List cells one print may visit before it gives up with "...".
constexpr uint32_t MAX_PRINT_CELLS = 1u << 18;
// The cells each print visits at most: MAX_PRINT_CELLS, unless a caller
// lowers it for the prints it makes (the page's port events keep a few
// hundred characters of a term, and a cyclic term would cost them the
// whole budget at every port).
extern uint32_t PrintCellBudget;

// "?-" on the console.
void print_prompt();
// "yes", then "Name = value" for each bound query variable.
void print_answer(int16_t count, subst_cell* env);
int16_t print_molecule(NODEPTR n, subst_cell* env);
// The text an unbound variable prints as, _n_e (its number and the number
// of its environment), formatted in FormatBuffer.
const char* variable_text(const node* var, const subst_cell* env);
// print_molecule with CurrentOutput set to the console meanwhile.
int16_t print_molecule_on_console(NODEPTR n, subst_cell* env);
int16_t display_node(NODEPTR n);
// A clause in listing form, ending with a line feed.
int16_t print_clause(const clause_record* c);
int16_t print_clause_chain(const clause_record* c);
// Every user predicate's clauses, each predicate followed by a line feed.
void list_user_predicates();
