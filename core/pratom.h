// pratom: the atom table. Every atom has exactly one entry, found by name
// through 103 buckets of chains in creation order; everywhere else atoms
// are compared by the identity of their entries.
#pragma once
#include "core/prterm.h"

constexpr int ATOM_BUCKETS = 103;

extern atom_entry* AtomTable[ATOM_BUCKETS];
// The entry of the builtin registered last.
extern atom_entry* LastBuiltin;
// Atoms interned since start-up (a new one shows the count has moved).
extern uint32_t AtomsMade;

// Empties all buckets.
void clear_atoms();
// The bucket of a name: its byte sum modulo 103.
int atom_hash(const char* name);
// The entry of that name, or null; creates nothing.
atom_entry* find_atom(const char* name);
// The entry of that name, created at the end of its bucket when new.
atom_entry* intern_atom(const char* name);
// A new unlinked entry with a copy of the name in the zone `kind` selects.
atom_entry* new_atom(const char* name, int kind);

// Builtin atoms are the first atoms created: their entries lie at or below
// LastBuiltin in the string zone.
inline bool is_builtin_atom(const atom_entry* atom) {
  return atom <= LastBuiltin;
}
