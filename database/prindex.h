// prindex: the first-argument index of every predicate and the last clause
// of its chain, derived data kept outside every zone's charges (in the
// shadows of core/pralloc.h and a table of its own), so that no charge,
// overflow point or free figure depends on it.
//
// A chain's clauses fall into three kinds by their first argument (the
// clause's first_type):
//   var clauses   a variable (VAR, KEYED_VAR), or no argument at all;
//   key clauses   an atom, an integer, a string, a real or a clause
//                 reference: the key is the type with the atom or the
//                 integer (strings, reals and clause references are keyed by
//                 their type alone, as first_arg_clashes tells them apart);
//   list clauses  a list: no goal whose first argument has a key matches.
// The var clauses cut the chain into segments: the one before the first var
// clause, and one opened by each var clause. The clauses a goal whose first
// argument has key k can match are, in chain order, its var clauses and the
// key clauses of k; those of k in one segment are linked in order, and a
// table gives, for (predicate, key, the var clause opening the segment), the
// first and the last of them. So the next candidate after a key clause is
// the next of its key in its segment, or else the var clause that closes
// the segment; after a var clause, the first of k in the segment it opens,
// or else the next var clause.
//
// The index is kept right by every change of a chain: appends and
// insertions at the front in constant time (index_append, index_prepend),
// every other change by dropping the predicate's index before it and
// building it again after (forget_index, build_index), and imodify's
// rewriting of an integer that may be a key (rekey_integer_clauses). A
// clause taken out of its chain (remove_clause, clean_temp) loses its
// index: resuming from it goes on along its own next, as it always did.
#pragma once
#include <cstdint>

#include "core/pralloc.h"
#include "core/prterm.h"

// What a clause's shadow holds.
enum index_kind : uint8_t {
  UNINDEXED = 0,  // not in a chain
  VAR_CLAUSE,
  KEY_CLAUSE,
  LIST_CLAUSE,
};

struct clause_index {
  // A key clause: the next clause of its key in its segment. A var
  // clause: the next var clause of the chain.
  clause_record* next;
  clause_record* segment;  // a key clause: the var clause opening its segment
  atom_entry* predicate;   // the predicate whose chain holds it, or null
  uintptr_t key;           // a key clause: the atom or the integer, or 0
  uint8_t kind;            // an index_kind
  uint8_t key_type;        // a key clause: the type of its first argument
};
static_assert(sizeof(clause_index) <= native_size(CLAUSE_SIZE));

struct predicate_index {
  clause_record* last;  // the last clause of the chain, when it has one
  clause_record* first_var;
  clause_record* last_var;
  uint16_t max_env;  // the largest env_size of the chain's clauses
  uint16_t count;    // the clauses of the chain (at most UINT16_MAX)
};
static_assert(sizeof(predicate_index) <= native_size(ATOM_ENTRY_SIZE));

inline clause_index* index_of(const clause_record* c) {
  return static_cast<clause_index*>(clause_shadow(c));
}
inline predicate_index* index_of(const atom_entry* a) {
  return static_cast<predicate_index*>(atom_shadow(a));
}

// atom_entry::index_flags.
constexpr uint8_t INDEX_INT_KEYS = 1;  // some key clause has an integer key
constexpr uint8_t INDEX_TEMP = 2;      // some clause of the chain is temporary
// Some clause of the chain ends the permanent clauses with a constant first
// argument that open it, or there are UINT8_MAX of them: list_skip is found.
// While it is clear, list_skip is 0 and every clause of the chain is such a
// clause.
constexpr uint8_t INDEX_PREFIX_CLOSED = 4;
// The chain has INDEX_MIN_CLAUSES clauses or more: the loop goes to the
// candidates of a goal with a key through the index.
constexpr uint8_t INDEX_ON = 8;

// The node types whose first arguments have a key.
constexpr uint32_t KEY_TYPES =
    1u << ATOM | 1u << STRING | 1u << INT | 1u << CLAUSE | 1u << REAL;
inline bool has_key(unsigned type) {
  return type < 32 && (KEY_TYPES >> type & 1);
}
// The key value of a node whose type has a key.
inline uintptr_t key_value(const node* n) {
  if (n->type == ATOM) return reinterpret_cast<uintptr_t>(n->value.atom);
  if (n->type == INT) return static_cast<uint32_t>(n->value.integer);
  return 0;
}

// Fewer clauses than this are passed over one by one: a table look-up
// costs more than the few tests it saves.
constexpr uint16_t INDEX_MIN_CLAUSES = 4;

// True when the loop goes to a goal's candidates through the index: one
// load from the atom entry, which the call has read already.
inline bool uses_index(const atom_entry* predicate) {
  return predicate->index_flags & INDEX_ON;
}

// The table entry of a key in a segment.
struct key_slot {
  atom_entry* predicate;  // null: a free slot
  clause_record* segment;
  uintptr_t key;
  clause_record* first;
  clause_record* last;
  uint32_t key_type;
};
extern key_slot* KeyTable;
extern uint32_t KeyTableShift;  // 64 less the bits of the slot number

inline uint32_t key_home(const atom_entry* p, const clause_record* segment,
                         uintptr_t key, uint32_t key_type) {
  uint64_t h =
      (reinterpret_cast<uintptr_t>(p) ^ uint64_t{key} * 0x9E3779B97F4A7C15u ^
       reinterpret_cast<uintptr_t>(segment) * 0xC2B2AE3D27D4EB4Fu ^ key_type) *
      0xD6E8FEB86659FD93u;
  return static_cast<uint32_t>(h >> KeyTableShift);
}

// The first of the key clauses of key in the segment, or null.
inline clause_record* first_of_key(const atom_entry* p,
                                   const clause_record* segment, uintptr_t key,
                                   uint32_t key_type) {
  uint32_t mask = (1u << (64 - KeyTableShift)) - 1;
  for (uint32_t i = key_home(p, segment, key, key_type);; i = (i + 1) & mask) {
    const key_slot& s = KeyTable[i];
    if (!s.predicate) return nullptr;
    if (s.predicate == p && s.key == key && s.segment == segment &&
        s.key_type == key_type)
      return s.first;
  }
}

// The first clause of p's chain a goal whose first argument has the key
// (key, key_type) can match, or null; p uses its index.
inline clause_record* first_candidate(const atom_entry* p, uintptr_t key,
                                      uint32_t key_type) {
  if (clause_record* c = first_of_key(p, nullptr, key, key_type)) return c;
  return index_of(p)->first_var;
}

// The clause after c, a clause of p's chain with that key or a var clause
// (ci its index), that such a goal can match next, or null.
inline clause_record* next_candidate(const atom_entry* p,
                                     const clause_record* c,
                                     const clause_index& ci, uintptr_t key,
                                     uint32_t key_type) {
  if (ci.kind == VAR_CLAUSE) {
    if (clause_record* k = first_of_key(p, c, key, key_type)) return k;
    return ci.next;
  }
  if (ci.next) return ci.next;
  return ci.segment ? index_of(ci.segment)->next : index_of(p)->first_var;
}

// True when next_candidate may be asked about a clause of a chain (ci its
// index) for that key: it is a var clause or a key clause of that very key.
inline bool candidate_holds(const clause_index& ci, uintptr_t key,
                            uint32_t key_type) {
  return ci.kind == VAR_CLAUSE ||
         (ci.kind == KEY_CLAUSE && ci.key == key && ci.key_type == key_type);
}

// Records c, just linked as the last clause of atom's chain.
void index_append(atom_entry* atom, clause_record* c);
// Records c, just linked as the first clause of atom's chain.
void index_prepend(atom_entry* atom, clause_record* c);
// Drops atom's index; call before a change of the chain other than an
// append or a prepend, and build_index after it.
void forget_index(atom_entry* atom);
// Indexes atom's chain afresh, list_skip included.
void build_index(atom_entry* atom);
// Indexes again every chain with integer keys: imodify has rewritten an
// integer that may be a clause's first argument.
void rekey_integer_clauses();
