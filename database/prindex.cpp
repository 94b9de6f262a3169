// prindex: the first-argument index, the last clause of each chain and
// list_skip, kept right at every change of a chain.
#include "database/prindex.h"

#include <cstring>

#include "host/prconsole.h"

key_slot* KeyTable;
uint32_t KeyTableShift = 64;

// Every slot number of the table.
static uint32_t key_mask() {
  return (1u << (64 - KeyTableShift)) - 1;
}

// Made at the first clause stored: twice as many slots as there can be
// clause records in the string zone and the temp zone together, so the
// table is never more than half full and every search ends at a free slot.
static void make_key_table() {
  if (KeyTable) return;
  uint32_t string_size =
      static_cast<uint32_t>(StringZone.end - StringZone.base) / NATIVE_FACTOR;
  uint32_t clauses = (string_size + TempZone.size) / charged(CLAUSE_SIZE) + 1;
  uint32_t bits = 4;
  while ((1u << bits) < 2 * clauses)
    ++bits;
  KeyTable = static_cast<key_slot*>(
      host_alloc(static_cast<uint32_t>(sizeof(key_slot)) << bits));
  KeyTableShift = 64 - bits;
}

// The slot of the key in the segment, or the free slot where it would go.
static uint32_t find_slot(const atom_entry* p, const clause_record* segment,
                          uintptr_t key, uint32_t key_type) {
  uint32_t mask = key_mask();
  for (uint32_t i = key_home(p, segment, key, key_type);; i = (i + 1) & mask) {
    const key_slot& s = KeyTable[i];
    if (!s.predicate || (s.predicate == p && s.key == key &&
                         s.segment == segment && s.key_type == key_type))
      return i;
  }
}

// Frees slot i, moving back the slots after it that their searches would
// no longer reach (the table is searched linearly from each key's home).
static void erase_slot(uint32_t i) {
  uint32_t mask = key_mask();
  for (uint32_t j = i;;) {
    j = (j + 1) & mask;
    const key_slot& s = KeyTable[j];
    if (!s.predicate) break;
    uint32_t home = key_home(s.predicate, s.segment, s.key, s.key_type);
    bool reached = i <= j ? i < home && home <= j : i < home || home <= j;
    if (!reached) {
      KeyTable[i] = s;
      i = j;
    }
  }
  KeyTable[i].predicate = nullptr;
}

// The kind of a clause by its first argument.
static index_kind kind_of(const clause_record* c) {
  uint8_t type = c->first_type;
  if (type == VAR || type == KEYED_VAR) return VAR_CLAUSE;
  if (has_key(type)) return KEY_CLAUSE;
  return LIST_CLAUSE;
}

// Links the key clause c as the last of its key in the segment.
static void add_key_last(atom_entry* atom, clause_record* c, clause_index& ci) {
  uint32_t i = find_slot(atom, ci.segment, ci.key, ci.key_type);
  key_slot& s = KeyTable[i];
  if (s.predicate) {
    index_of(s.last)->next = c;
    s.last = c;
  } else {
    s = {atom, ci.segment, ci.key, c, c, ci.key_type};
  }
}

// Fills c's shadow, but for its links, and counts it into the chain's.
static index_kind enter_clause(atom_entry* atom, clause_record* c) {
  clause_index& ci = *index_of(c);
  predicate_index& pi = *index_of(atom);
  ci = {};
  ci.predicate = atom;
  ci.kind = kind_of(c);
  if (ci.kind == KEY_CLAUSE) {
    const node* first = &c->args->value.list->head;
    ci.key = key_value(first);
    ci.key_type = c->first_type;
    if (first->type == INT) atom->index_flags |= INDEX_INT_KEYS;
  }
  if (c->is_temp) atom->index_flags |= INDEX_TEMP;
  if (pi.count < UINT16_MAX) ++pi.count;
  if (pi.count == INDEX_MIN_CLAUSES) {
    // The chain is indexed from now on: every clause of it so far is marked.
    atom->index_flags |= INDEX_ON;
    for (clause_record* d = atom->definition.clauses; d; d = d->next)
      d->in_index = 1;
  }
  c->in_index = pi.count >= INDEX_MIN_CLAUSES;
  if (c->env_size > pi.max_env) pi.max_env = c->env_size;
  return static_cast<index_kind>(ci.kind);
}

// Links the var clause c as the last of the chain's var clauses: it opens
// the last segment.
static void add_var_last(atom_entry* atom, clause_record* c) {
  predicate_index& pi = *index_of(atom);
  if (pi.last_var)
    index_of(pi.last_var)->next = c;
  else
    pi.first_var = c;
  pi.last_var = c;
}

// A clause that list_skip may count: a permanent clause with a constant
// first argument.
static bool skippable(const clause_record* c) {
  return first_is_constant(c->first_type) && !c->is_temp;
}

// list_skip: the permanent clauses with a constant first argument opening
// the chain, at most UINT8_MAX of them, counted only when a clause follows
// them whose environment is at least as large as each of theirs. When no
// clause ends the count, the prefix is left open for index_append.
static void find_list_skip(atom_entry* atom) {
  atom->list_skip = 0;
  atom->index_flags &= static_cast<uint8_t>(~INDEX_PREFIX_CLOSED);
  uint16_t largest = 0;
  uint8_t count = 0;
  for (const clause_record* c = atom->definition.clauses; c; c = c->next) {
    if (!skippable(c) || count == UINT8_MAX) {
      if (c->env_size >= largest) atom->list_skip = count;
      atom->index_flags |= INDEX_PREFIX_CLOSED;
      return;
    }
    if (c->env_size > largest) largest = c->env_size;
    ++count;
  }
}

void index_append(atom_entry* atom, clause_record* c) {
  make_key_table();
  predicate_index& pi = *index_of(atom);
  // While the prefix is open, every clause before c belongs to it: their
  // count is the chain's and their largest environment the chain's.
  if (!(atom->index_flags & INDEX_PREFIX_CLOSED) &&
      (!skippable(c) || pi.count >= UINT8_MAX)) {
    atom->list_skip =
        c->env_size >= pi.max_env ? static_cast<uint8_t>(pi.count) : 0;
    atom->index_flags |= INDEX_PREFIX_CLOSED;
  }
  pi.last = c;
  index_kind kind = enter_clause(atom, c);
  clause_index& ci = *index_of(c);
  if (kind == VAR_CLAUSE) {
    add_var_last(atom, c);
  } else if (kind == KEY_CLAUSE) {
    ci.segment = pi.last_var;
    add_key_last(atom, c, ci);
  }
}

void index_prepend(atom_entry* atom, clause_record* c) {
  make_key_table();
  predicate_index& pi = *index_of(atom);
  if (kind_of(c) == VAR_CLAUSE) {
    // Every key clause of the first segment now lies in c's.
    forget_index(atom);
    build_index(atom);
    return;
  }
  if (!c->next) pi.last = c;
  if (enter_clause(atom, c) == KEY_CLAUSE) {
    clause_index& ci = *index_of(c);
    uint32_t i = find_slot(atom, nullptr, ci.key, ci.key_type);
    key_slot& s = KeyTable[i];
    if (s.predicate) {
      ci.next = s.first;
      s.first = c;
    } else {
      s = {atom, nullptr, ci.key, c, c, ci.key_type};
    }
  }
  find_list_skip(atom);
}

void forget_index(atom_entry* atom) {
  for (clause_record* c = atom->definition.clauses; c; c = c->next) {
    clause_index& ci = *index_of(c);
    if (ci.predicate == atom && ci.kind == KEY_CLAUSE) {
      uint32_t i = find_slot(atom, ci.segment, ci.key, ci.key_type);
      if (KeyTable[i].predicate) erase_slot(i);
    }
    ci = {};
    c->in_index = 0;
  }
  *index_of(atom) = {};
  atom->index_flags = 0;
  atom->list_skip = 0;
}

void build_index(atom_entry* atom) {
  make_key_table();
  predicate_index& pi = *index_of(atom);
  for (clause_record* c = atom->definition.clauses; c; c = c->next) {
    pi.last = c;
    index_kind kind = enter_clause(atom, c);
    if (kind == VAR_CLAUSE) {
      add_var_last(atom, c);
    } else if (kind == KEY_CLAUSE) {
      clause_index& ci = *index_of(c);
      ci.segment = pi.last_var;
      add_key_last(atom, c, ci);
    }
  }
  find_list_skip(atom);
}

void rekey_integer_clauses() {
  for (predicate_entry* p = PredicateList; p; p = p->next) {
    if (!(p->atom->index_flags & INDEX_INT_KEYS)) continue;
    forget_index(p->atom);
    build_index(p->atom);
  }
}
