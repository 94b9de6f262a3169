// pralloc: zones, allocators, overflow reports and the permanent records.
#include "core/pralloc.h"

#include <cstdio>
#include <cstring>

#include "core/pratom.h"
#include "host/prconsole.h"
#include "host/prerror.h"

// Carves host memory into six zones once, then serves records by moving a top pointer up, with no
// release of single records. Five zones test a request against their end pointer; the temp zone
// tests one charge counter shared by three arenas. init_zones has to run before the first
// allocation and init_records after it, since the nil records are themselves allocated. Room comes
// back when a top is lowered or the temp zone is emptied, and shadows must be cleared before their
// place is reused.
zone Heap;
zone StringZone;
zone ControlStack;
zone Trail;
zone SubstStack;
temp_zone TempZone;
uint32_t TempGeneration = 1;
char* HeapShadow;
uintptr_t HeapShadowRoom;
uintptr_t StringShadowDelta;
uintptr_t TempShadowDelta;
// The shadow blocks themselves, which the deltas reach.
static char* StringShadow;
static char* TempClauseShadow;

atom_entry* NilAtom;
NODEPTR NilNode;
clause_record* NilClause;
NODEPTR AnswerVarNode;
predicate_entry* PredicateList;
predicate_entry* PredicateListLast;

constexpr int ZONE_STATUS_LINE = 313;

static void init_zone(zone& z, uint16_t size, uint32_t slack) {
  uint32_t native = uint32_t{size} * NATIVE_FACTOR;
  z.base = static_cast<char*>(host_alloc(native + slack));
  z.top = z.base;
  z.end = z.base + native;
}

static void init_arena(temp_arena& a, char* base, uint32_t native) {
  a.base = a.top = base;
  a.end = base + native;
}

// Each arena can take the whole charged size at NATIVE_FACTOR native bytes
// per byte, the clause arena as many temp_clause slots as clause records
// fit in it; the node arena keeps one spare pair so a pair read at its last
// slot stays inside, and the byte arena one spare byte that stays 0. Each
// arena's room is rounded up to a multiple of 16 bytes, so that the arenas
// after the first start aligned whatever the configured size.
static void init_temp_zone(uint16_t size) {
  constexpr uint32_t ARENA_ALIGN = 16;
  auto aligned = [](uint32_t bytes) {
    return (bytes + ARENA_ALIGN - 1) & ~(ARENA_ALIGN - 1);
  };
  uint32_t native = aligned(uint32_t{size} * NATIVE_FACTOR);
  uint32_t node_room = native + sizeof(pair);
  // With size 32000 and a clause charged 20 this makes 1601 slots, while the charge test lets at
  // most 1599 through.
  uint32_t clause_room =
      aligned((size / charged(CLAUSE_SIZE) + 1) * sizeof(temp_clause));
  uint32_t byte_room = native + 8;
  char* block =
      static_cast<char*>(host_alloc(node_room + clause_room + byte_room));
  TempClauseShadow = static_cast<char*>(host_alloc(clause_room));
  // Unsigned arithmetic wraps, so adding this delta to a clause address reaches its shadow even
  // when the shadow block lies lower in memory.
  TempShadowDelta = reinterpret_cast<uintptr_t>(TempClauseShadow) -
                    reinterpret_cast<uintptr_t>(block + node_room);
  TempZone.size = size;
  TempZone.used = 0;
  TempZone.base = block;
  TempZone.end = block + node_room + clause_room + byte_room;
  init_arena(TempZone.nodes, block, native);
  init_arena(TempZone.clauses, block + node_room, clause_room);
  init_arena(TempZone.bytes, block + node_room + clause_room, native);
  // Every slot, the spare pair included, starts as a valid INT node, so reading one that was never
  // allocated finds a type and value that agree.
  node* slot = reinterpret_cast<node*>(block);
  for (uint32_t i = 0; i < node_room / sizeof(node); ++i) {
    slot[i].type = INT;
    slot[i].value.integer = 0;
  }
}

void init_zones(const uint16_t sizes[6]) {
  init_zone(Heap, sizes[0], 0);
  uint32_t heap_native = uint32_t{sizes[0]} * NATIVE_FACTOR;
  HeapShadow = static_cast<char*>(host_alloc(heap_native));
  // For a heap of 32000 charged bytes and 8-byte pointers this is 64000 - 32 + 1 = 63969, so 63968
  // is the last offset at which a pair fits; a heap too small for one pair gets 0.
  HeapShadowRoom =
      heap_native >= sizeof(pair) ? heap_native - sizeof(pair) + 1 : 0;
  init_zone(StringZone, sizes[1], 0);
  StringShadow =
      static_cast<char*>(host_alloc(uint32_t{sizes[1]} * NATIVE_FACTOR));
  StringShadowDelta = reinterpret_cast<uintptr_t>(StringShadow) -
                      reinterpret_cast<uintptr_t>(StringZone.base);
  init_zone(ControlStack, sizes[2], 0);
  init_zone(Trail, sizes[3], 0);
  init_zone(SubstStack, sizes[4], SUBST_SLACK_CELLS * sizeof(subst_cell));
  init_temp_zone(sizes[5]);
  // host_alloc hands out cleared storage: every cell is unbound already.
}

void show_overflow(const char* zone_name) {
  char text[100];
  snprintf(text, sizeof text, "%s %s\n", zone_name, "overflow");
  show_message(text);
}

[[noreturn]] void store_overflow(const char* zone_name) {
  show_overflow(zone_name);
  host_stop();
  host_exit(1);
}

static void* bump(zone& z, uint32_t size, const char* name) {
  uint32_t native = native_size(size);
  char* block = z.top;
  // Compares sizes instead of forming a pointer past the block. A request that would exactly fill
  // the zone is refused too: a heap of 32000 stops after 1999 pairs with 16 charged bytes left.
  if (native >= static_cast<uintptr_t>(z.end - block)) store_overflow(name);
  z.top = block + native;
  return block;
}

// Charges `size` bytes to the temp zone and takes `native` bytes of arena a.
static void* temp_bump(temp_arena& a, uint32_t size, uint32_t native) {
  uint32_t cost = charged(size);
  // This one test bounds all three arenas: each is big enough for the whole charged size, so their
  // own ends need no check.
  if (TempZone.used + cost >= TempZone.size) store_overflow("temp");
  TempZone.used += cost;
  char* block = a.top;
  a.top += native;
  return block;
}

static void* kind_alloc(uint32_t size, int kind, temp_arena& arena) {
  switch (kind) {
    case HEAP_ZONE:
    case STRING_ZONE:
      return bump(StringZone, size, "string zone");
    case CONTROL_ZONE:
      return control_alloc(size);
    case TEMP_ZONE:
      return temp_bump(arena, size, native_size(size));
    default:
      internal_error("pralloc", ZONE_STATUS_LINE, "status");
  }
}

void* zone_alloc(uint32_t size, int kind) {
  switch (kind) {
    case HEAP_ZONE:
      return bump(Heap, size, "heap");
    case CONTROL_ZONE:
      return control_alloc(size);
    case TEMP_ZONE:
      return temp_bump(TempZone.bytes, size, native_size(size));
    case STRING_ZONE:
      return bump(StringZone, size, "string zone");
    default:
      internal_error("pralloc", ZONE_STATUS_LINE, "status");
  }
}

NODEPTR alloc_node(int kind) {
  return static_cast<NODEPTR>(kind_alloc(NODE_SIZE, kind, TempZone.nodes));
}

pair* alloc_pair(int kind) {
  if (kind == HEAP_ZONE)
    return static_cast<pair*>(bump(Heap, PAIR_SIZE, "heap"));
  return static_cast<pair*>(kind_alloc(PAIR_SIZE, kind, TempZone.nodes));
}

atom_entry* alloc_atom_entry(int kind) {
  auto* a = static_cast<atom_entry*>(
      kind_alloc(ATOM_ENTRY_SIZE, kind, TempZone.bytes));
  // StringShadowDelta is only valid for string zone addresses; for an entry on the control stack
  // or in the temp zone it would lead outside the shadow block.
  if (in_zone(StringZone, a))
    memset(atom_shadow(a), 0, native_size(ATOM_ENTRY_SIZE));
  return a;
}

double* alloc_real(int kind) {
  return static_cast<double*>(kind_alloc(REAL_SIZE, kind, TempZone.bytes));
}

char* alloc_chars(uint32_t length, int kind) {
  return static_cast<char*>(kind_alloc(length, kind, TempZone.bytes));
}

char* copy_text(const char* text, int kind) {
  size_t length = strlen(text) + 1;
  char* copy = alloc_chars(static_cast<uint32_t>(length), kind);
  memmove(copy, text, length);
  return copy;
}

clause_record* alloc_clause(int kind) {
  if (kind == TEMP_ZONE) {
    auto* t = static_cast<temp_clause*>(
        temp_bump(TempZone.clauses, CLAUSE_SIZE, sizeof(temp_clause)));
    // Has to be set before clause_shadow is called, which picks the temp or string delta by
    // is_temp.
    t->clause.is_temp = 1;
    t->clause.in_index = 0;
    t->generation = TempGeneration;
    memset(clause_shadow(&t->clause), 0, sizeof(temp_clause));
    return &t->clause;
  }
  auto* c = static_cast<clause_record*>(
      kind_alloc(CLAUSE_SIZE, kind, TempZone.clauses));
  c->is_temp = 0;
  c->in_index = 0;
  if (in_zone(StringZone, c))
    memset(clause_shadow(c), 0, native_size(CLAUSE_SIZE));
  return c;
}

predicate_entry* alloc_predicate_entry() {
  auto* p = static_cast<predicate_entry*>(
      bump(StringZone, PREDICATE_ENTRY_SIZE, "string zone"));
  // Needs init_records to have set NilAtom; linking the entry into PredicateList is left to the
  // caller.
  p->atom = NilAtom;
  p->next = nullptr;
  return p;
}

bool in_temp_zone(const void* ref) {
  const char* p = static_cast<const char*>(ref);
  return p >= TempZone.base && p < TempZone.end;
}

void check_pointer(const void* ref) {
  if (in_zone(Heap, ref) || in_zone(ControlStack, ref) || in_temp_zone(ref) ||
      in_zone(StringZone, ref))
    return;
  show_message("stray pointer!");
  host_stop();
  host_exit(1);
}

static uint16_t free_bytes(const zone& z) {
  return static_cast<uint16_t>((z.end - z.top) / NATIVE_FACTOR);
}

void zone_space(uint16_t space[6]) {
  space[0] = free_bytes(Heap);
  space[1] = free_bytes(StringZone);
  space[2] = free_bytes(ControlStack);
  space[3] = free_bytes(Trail);
  space[4] = free_bytes(SubstStack);
  space[5] = static_cast<uint16_t>(TempZone.size - TempZone.used);
}

store_marks mark_store() {
  return {Heap.top, StringZone.top, TempZone.used, TempGeneration};
}

bool store_unchanged(const store_marks& m) {
  if (Heap.top != m.heap || StringZone.top != m.strings) return false;
  if (TempZone.used != m.temp_used) return false;
  // Equal use is not enough: a zone holding 40 charged bytes may have been emptied and refilled
  // with two new clauses, again 40. The generation exposes that, and with nothing in use a changed
  // generation does not matter.
  return TempGeneration == m.temp_generation || TempZone.used == 0;
}

void give_back_store(char* heap, char* strings) {
  if (heap < Heap.top) {
    size_t from = static_cast<size_t>(heap - Heap.base);
    // Has to happen while Heap.top still marks the old extent. alloc_pair does not clear a shadow,
    // so notes left here would pass to the next pair at the same place.
    memset(HeapShadow + from, 0, static_cast<size_t>(Heap.top - heap));
    Heap.top = heap;
  }
  // No shadow is cleared here because alloc_clause and alloc_atom_entry clear theirs on
  // allocation.
  if (strings && strings < StringZone.top) StringZone.top = strings;
}

void unbind_all_cells() {
  memset(SubstStack.base, 0,
         static_cast<size_t>(SubstStack.end - SubstStack.base) +
             SUBST_SLACK_CELLS * sizeof(subst_cell));
}

void empty_temp_zone() {
  // The charge and the three tops go back together, since the charge is what keeps the tops inside
  // their arenas. The old contents stay, so a stale reference still reads a record of its shape.
  TempZone.used = 0;
  TempZone.nodes.top = TempZone.nodes.base;
  TempZone.clauses.top = TempZone.clauses.base;
  TempZone.bytes.top = TempZone.bytes.base;
  ++TempGeneration;
}

void init_records() {
  // The order matters: NilNode needs NilAtom, and NilClause needs NilNode. With HEAP_ZONE all of
  // these land in the string zone and use no heap.
  NilAtom = intern_atom("()");
  NilNode = alloc_node(HEAP_ZONE);
  NilNode->type = ATOM;
  NilNode->value.atom = NilAtom;
  NilClause = alloc_clause(HEAP_ZONE);
  set_clause_head(NilClause, NilNode);
  NilClause->body = NilNode;
  NilClause->next = nullptr;
  NilClause->env_size = 0;
  AnswerVarNode = alloc_node(HEAP_ZONE);
  AnswerVarNode->type = VAR;
  AnswerVarNode->value.offset = 0;
}
