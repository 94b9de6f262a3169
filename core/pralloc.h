// pralloc: the six fixed memory zones and their allocators.
//
// Every zone is charged in the sizes records have with 4-byte references:
// a request of n bytes costs 4 * (n div 4) + 4, and a zone overflows when its
// charged top would reach its charged end. Native storage is exactly
// NATIVE_FACTOR (1 with 4-byte pointers, 2 with 8-byte ones) times the
// charged size, and every record occupies that many times its charged bytes,
// so a native offset is always the factor times the charged offset: tops can
// be saved and restored as plain pointers, the free figures are
// (end - top) / NATIVE_FACTOR, and the charges, overflow points and free
// figures are the same whatever the width of a pointer.
//
// The temp zone is different: it is emptied as a whole, while stale
// references into it may survive (a goal still running a temporary clause,
// a clause reference kept in a variable). So it keeps each record shape in
// an arena of its own, and a stale reference always lands on a record of the
// shape it expects; TempGeneration tells live temporary clauses from dead.
#pragma once
#include <cstdint>

#include "core/prterm.h"

struct zone {
  char* base;
  char* top;
  char* end;
};

// One record shape of the temp zone.
struct temp_arena {
  char* base;
  char* top;
  char* end;
};

struct temp_zone {
  uint32_t size;       // charged size
  uint32_t used;       // charged bytes in use
  temp_arena nodes;    // nodes and pairs: every slot always holds a node
  temp_arena clauses;  // clause records
  temp_arena bytes;    // characters and reals; its last byte is always 0
  char* base;          // the whole native block, for in_zone
  char* end;
};

extern zone Heap;
extern zone StringZone;
extern zone ControlStack;
extern zone Trail;
extern zone SubstStack;
extern temp_zone TempZone;
extern uint32_t TempGeneration;  // advanced each time the temp zone is emptied
// Derived data about records of the heap, outside every zone's charges: a
// zeroed block as large as the heap's native storage, in which the record
// at heap offset k may keep up to its own native size at offset k. Heap
// records are never moved and never change type, so what is kept for one
// stays true while it lives; give_back_store clears the shadow of the
// pairs it gives back. The resolution loop keeps its goal notes here.
extern char* HeapShadow;

constexpr uint16_t NODE_SIZE = 6;
constexpr uint16_t PAIR_SIZE = 12;
constexpr uint16_t ATOM_ENTRY_SIZE = 12;
constexpr uint16_t CLAUSE_SIZE = 16;
constexpr uint16_t PREDICATE_ENTRY_SIZE = 8;
constexpr uint16_t REAL_SIZE = 8;
constexpr uint16_t TRAIL_ENTRY_SIZE = 4;
constexpr uint16_t DETERMINISTIC_FRAME_SIZE = 14;
constexpr uint16_t CHOICE_FRAME_SIZE = 26;
constexpr uint16_t CELL_SIZE = 8;  // charged bytes of one subst_cell
constexpr uint32_t DEFAULT_ZONE_SIZE = 32000;
// Cells kept unbound above the substitution stack's end, so that a variable
// offset read from a stale temporary term never leaves the storage.
constexpr int SUBST_SLACK_CELLS = 128;

// The charged size of a request of `size` bytes.
constexpr uint32_t charged(uint32_t size) {
  return (size & ~3u) + 4;
}

// The native bytes a request of `size` bytes occupies.
constexpr uint32_t native_size(uint32_t size) {
  return charged(size) * NATIVE_FACTOR;
}

static_assert(sizeof(node) == native_size(NODE_SIZE));
static_assert(sizeof(pair) == native_size(PAIR_SIZE));
static_assert(sizeof(atom_entry) <= native_size(ATOM_ENTRY_SIZE));
static_assert(sizeof(clause_record) <= native_size(CLAUSE_SIZE));
static_assert(sizeof(predicate_entry) <= native_size(PREDICATE_ENTRY_SIZE));
static_assert(sizeof(double) <= native_size(REAL_SIZE));
static_assert(sizeof(subst_cell) == CELL_SIZE * NATIVE_FACTOR);
static_assert(sizeof(subst_cell*) == TRAIL_ENTRY_SIZE * NATIVE_FACTOR);
static_assert(sizeof(control_frame) == native_size(CHOICE_FRAME_SIZE));
static_assert(offsetof(control_frame, alternative) ==
                  native_size(DETERMINISTIC_FRAME_SIZE),
              "a deterministic frame ends before the choice fields");

// Sets up the six zones (sizes in charged bytes) and makes every cell of the
// substitution stack unbound.
void init_zones(const uint16_t sizes[6]);

// Shows "<name> overflow", the report of every full zone.
void show_overflow(const char* zone_name);
// Ends the program with "<name> overflow" (heap, string zone, temp).
[[noreturn]] void store_overflow(const char* zone_name);
// Ends the program with "<name> overflow", offering the ancestors listing
// (control stack, trail, substitution stack). Defined with the tracer.
[[noreturn]] void stack_overflow(const char* zone_name);

// The zone each allocator puts a record in, by the kind it is given. The
// kind says how long the record lives, not where it goes: HEAP_ZONE means
// permanent, and of the permanent records only pairs (and zone_alloc's
// blocks) go to the heap itself; the rest go to the string zone.
//
//   kind          pairs, blocks   nodes, atom entries, clauses, reals, text
//   HEAP_ZONE     heap            string zone
//   STRING_ZONE   string zone     string zone
//   CONTROL_ZONE  control stack   control stack
//   TEMP_ZONE     temp zone       temp zone (an arena per record shape)
//
// Predicate entries always go to the string zone. Storage comes uncleared
// unless an allocator says otherwise; a full zone ends the program.

// A block of at least `size` bytes in the zone `kind` selects.
void* zone_alloc(uint32_t size, int kind);
NODEPTR alloc_node(int kind);
pair* alloc_pair(int kind);
atom_entry* alloc_atom_entry(int kind);
double* alloc_real(int kind);
char* alloc_chars(uint32_t length, int kind);
// A copy of the text with its NUL, in the zone `kind` selects for text.
char* copy_text(const char* text, int kind);
// A clause record with is_temp set; in the temp zone it is the clause of a
// temp_clause whose generation is TempGeneration.
clause_record* alloc_clause(int kind);
// A predicate entry in the string zone, atom NilAtom, next null.
predicate_entry* alloc_predicate_entry();

// The room tests, which every path that allocates calls: the allocators
// below and the resolution loop's own fast paths.
//
// True when the control stack has room for blocks of `native` native bytes
// together (native_size of each).
inline bool control_room_native(uintptr_t native) {
  return native < static_cast<uintptr_t>(ControlStack.end - ControlStack.top);
}

// True when the control stack has room for a block of `size` bytes.
inline bool control_room(uint32_t size) {
  return control_room_native(native_size(size));
}

// The control stack, bump-allocated on the hot path.
__attribute__((always_inline)) inline void* control_alloc(uint32_t size) {
  if (!control_room(size)) stack_overflow("control stack");
  char* block = ControlStack.top;
  ControlStack.top = block + native_size(size);
  return block;
}

// True when no further trail entry fits.
inline bool trail_full() {
  return static_cast<uintptr_t>(Trail.end - Trail.top) <
         TRAIL_ENTRY_SIZE * NATIVE_FACTOR;
}

// A new trail entry where the trail's room has been tested; the caller
// stores the cell it has just bound.
inline subst_cell** place_trail_entry() {
  char* entry = Trail.top;
  Trail.top = entry + TRAIL_ENTRY_SIZE * NATIVE_FACTOR;
  return reinterpret_cast<subst_cell**>(entry);
}

// place_trail_entry, where a full trail ends the program.
inline subst_cell** trail_alloc() {
  if (trail_full()) stack_overflow("trail");
  return place_trail_entry();
}

// True when the substitution stack has room for an environment of
// env_size charged bytes.
inline bool subst_room(uint16_t env_size) {
  return uint32_t{env_size} * NATIVE_FACTOR <
         static_cast<uintptr_t>(SubstStack.end - SubstStack.top);
}

// A new environment of env_size charged bytes (8 per variable); its cells
// are unbound because every cell above the top is.
inline subst_cell* subst_alloc(uint16_t env_size) {
  if (!subst_room(env_size)) stack_overflow("substitution stack");
  char* env = SubstStack.top;
  SubstStack.top = env + uint32_t{env_size} * NATIVE_FACTOR;
  return reinterpret_cast<subst_cell*>(env);
}

// The number of an environment: cells between the stack base and it.
inline int32_t env_index(const subst_cell* env) {
  return static_cast<int32_t>(env -
                              reinterpret_cast<subst_cell*>(SubstStack.base));
}

// True when base <= ref < end of the zone.
inline bool in_zone(const zone& z, const void* ref) {
  const char* p = static_cast<const char*>(ref);
  return p >= z.base && p < z.end;
}
bool in_temp_zone(const void* ref);

// Derived data about clause records and atom entries, outside every zone's
// charges: each record of the string zone and each slot of the temp zone's
// clause arena has a shadow as large as itself, at a fixed distance from it
// (StringShadowDelta, TempShadowDelta). alloc_clause and alloc_atom_entry
// clear it, so a record's shadow never holds what an earlier record at the
// same place left. The clause database keeps its first-argument index and
// the last clause of each chain here (database/prindex.h).
extern uintptr_t StringShadowDelta;
extern uintptr_t TempShadowDelta;
inline void* clause_shadow(const clause_record* c) {
  return reinterpret_cast<void*>(
      reinterpret_cast<uintptr_t>(c) +
      (c->is_temp ? TempShadowDelta : StringShadowDelta));
}
inline void* atom_shadow(const atom_entry* a) {
  return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(a) +
                                 StringShadowDelta);
}

// The shadow of the heap pair at ref (HeapShadow), or null when ref is not
// the address of a pair lying wholly in the heap's storage.
extern uintptr_t HeapShadowRoom;  // the offsets at which a pair fits
inline char* heap_shadow(const pair* ref) {
  uintptr_t offset =
      reinterpret_cast<uintptr_t>(ref) - reinterpret_cast<uintptr_t>(Heap.base);
  return offset < HeapShadowRoom ? HeapShadow + offset : nullptr;
}

// Returns when ref lies in the heap, string zone, control stack or temp
// zone; otherwise shows "stray pointer!" and ends the program with status 1.
void check_pointer(const void* ref);

// Where the zones of lasting records stand: the heap and string zone
// tops, and the temp zone's use and generation. Between two marks that are
// the same nothing lasting was made, so nothing made since can refer to
// what lies above the heap and string zone tops.
struct store_marks {
  char* heap;
  char* strings;
  uint32_t temp_used;
  uint32_t temp_generation;
};
store_marks mark_store();
// True when nothing lasting has been made since `m` was taken: the heap,
// string zone and temp zone stand where they stood, and any temporary
// clause made since has been dropped again.
bool store_unchanged(const store_marks& m);
// Lowers the heap top to `heap` and clears the shadow of the pairs given
// back; lowers the string zone top to `strings` unless that is null.
// REQUIRES: nothing that lives on refers to the records given back.
void give_back_store(char* heap, char* strings);
// Makes every cell of the substitution stack unbound, its slack too (a
// binding whose trail entry did not fit is never undone otherwise).
void unbind_all_cells();

// Free charged bytes of the heap, string zone, control stack, trail,
// substitution stack and temp zone, in that order.
void zone_space(uint16_t space[6]);

// A temporary clause that has not been dropped since it was made.
inline bool clause_alive(const clause_record* c) {
  return !c->is_temp ||
         reinterpret_cast<const temp_clause*>(c)->generation == TempGeneration;
}

// Empties the temp zone and advances TempGeneration, so that every
// temporary clause made before is dead. The caller unlinks them first
// (remove_temp_clauses, database/prcopy.h).
void empty_temp_zone();

// Creates NilAtom, NilNode, NilClause and AnswerVarNode.
void init_records();

// The permanent records made at start-up.
extern atom_entry* NilAtom;       // the empty list "()"
extern NODEPTR NilNode;           // ATOM node of NilAtom
extern clause_record* NilClause;  // head and body NilNode
extern NODEPTR AnswerVarNode;     // VAR node the answer printer aims
// User predicates in the order they got their first clause.
extern predicate_entry* PredicateList;
extern predicate_entry* PredicateListLast;

// The empty list is any ATOM node designating NilAtom.
inline bool is_nil(const node* n) {
  return n->type == ATOM && n->value.atom == NilAtom;
}
