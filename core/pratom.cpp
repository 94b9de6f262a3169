// pratom: the atom table.
#include "core/pratom.h"

#include <cstring>

#include "core/pralloc.h"

// Finds and creates atoms in a chained hash table: intern_atom returns the existing entry for a
// name or appends a new one, so equal names interned here share one entry.
atom_entry* AtomTable[ATOM_BUCKETS];
atom_entry* LastBuiltin;
uint32_t AtomsMade;

void clear_atoms() {
  for (atom_entry*& bucket : AtomTable)
    bucket = nullptr;
}

// For example "ab" sums to 195 and lands in bucket 92, as does "ba", so lookups must still compare
// names.
int atom_hash(const char* name) {
  uint32_t sum = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
       *p; ++p)
    sum += *p;
  return static_cast<int>(sum % ATOM_BUCKETS);
}

atom_entry* find_atom(const char* name) {
  for (atom_entry* e = AtomTable[atom_hash(name)]; e; e = e->next)
    if (strcmp(e->name, name) == 0) return e;
  return nullptr;
}

atom_entry* new_atom(const char* name, int kind) {
  atom_entry* e = alloc_atom_entry(kind);
  e->name = copy_text(name, kind);
  e->next = nullptr;
  e->definition.clauses = nullptr;
  e->listed = false;
  e->list_skip = 0;
  e->inline_op = 0;
  e->index_flags = 0;
  return e;
}

atom_entry* intern_atom(const char* name) {
  atom_entry** link = &AtomTable[atom_hash(name)];
  // Ends with link at the null pointer to fill, whether bucket head or last entry's next.
  while (*link) {
    if (strcmp((*link)->name, name) == 0) return *link;
    link = &(*link)->next;
  }
  *link = new_atom(name, HEAP_ZONE);
  ++AtomsMade;
  return *link;
}
