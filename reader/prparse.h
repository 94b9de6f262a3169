// prparse: the parser. Turns tokens into term skeletons in the zone the
// caller chooses, numbering the variables of each term in order of first
// occurrence. VarNames and VarCount describe the term read most recently.
#pragma once
#include <cstdint>

#include "core/prterm.h"

constexpr int MAX_CLAUSE_VARS = 128;
constexpr int VAR_NAME_TEXT_SIZE = 500;
// Walks over terms (unifying, printing) go no deeper than this into nested
// lists; it sizes their explicit stacks, as no walk recurses on the host
// stack.
constexpr int MAX_TERM_DEPTH = 10000;
// Source text nested deeper than this is refused with "too deeply nested",
// a parse error, before it can fill the heap (a default heap holds 1999
// pairs, one per nesting level); the rest of that term is read past, and
// the pairs it took are given back.
constexpr int MAX_PARSE_DEPTH = 1000;
static_assert(MAX_PARSE_DEPTH <= MAX_TERM_DEPTH,
              "every text read can be walked");

extern const char* VarNames[MAX_CLAUSE_VARS];
extern int16_t VarCount;
extern const char* QueryVarNames[MAX_CLAUSE_VARS];
extern int16_t LookaheadToken;
// The line the last term read began on: 1 + the line feeds (LineNumber)
// before its first token, or 0 past the lines LineNumber counts.
extern int32_t TermLine;

// Reads one term that must be a list ("expected a list" otherwise); null at
// the end of input or after a reported error.
NODEPTR read_clause(int kind);
// Reads one term into `target`; false at the end of input or on an error.
bool parse_term(bool use_lookahead, int kind, NODEPTR target);
void reset_var_table();
// The charged offset of the named variable in its environment (its number
// times CELL_SIZE; a new variable for "_"), or -1 on an error.
int16_t lookup_variable(const char* name);
// Copies the variable names into QueryVarNames, on the control stack.
void copy_query_var_names();
// The name of variable i of the last term read, or null.
const char* var_name_at(int16_t i);
// Shows the message and the token (with the line number unless reading the
// console); returns no term (the parser's failure). LastParseError keeps the
// message; while QuietParseErrors is set (the program checker reads) nothing
// is shown, and the checker reports the error in its own form.
NODEPTR parse_error(const char* message);
extern const char* LastParseError;
extern bool QuietParseErrors;
