// Unit tests of the zones: what each allocation is charged, where the zones
// stop, the free figures and environment numbers, the heap's shadow, and
// the temp zone's clauses and generations. Overflows end the program; the
// golden transcripts check those, and the figures after start-up.
#include "core/pralloc.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/unit_support.h"

namespace {

// Keeps the stack tops and the temp zone as they were, whatever the test
// allocates there.
struct stack_tops {
  char* control = ControlStack.top;
  char* trail = Trail.top;
  char* subst = SubstStack.top;
  ~stack_tops() {
    ControlStack.top = control;
    Trail.top = trail;
    SubstStack.top = subst;
    empty_temp_zone();
  }
};

TEST(Zones, EachAllocationIsChargedItsEnlargedSize) {
  struct charge {
    const char* what;
    std::function<void()> allocate;
    figure zone;
    int bytes;
  } const table[] = {
      {"node", [] { alloc_node(HEAP_ZONE); }, STRINGS, 8},
      {"node on the stack", [] { alloc_node(CONTROL_ZONE); }, CONTROL, 8},
      {"temp node", [] { alloc_node(TEMP_ZONE); }, TEMP, 8},
      {"pair", [] { alloc_pair(HEAP_ZONE); }, HEAP, 16},
      {"pair, string zone", [] { alloc_pair(STRING_ZONE); }, STRINGS, 16},
      {"pair on the stack", [] { alloc_pair(CONTROL_ZONE); }, CONTROL, 16},
      {"atom entry", [] { alloc_atom_entry(HEAP_ZONE); }, STRINGS, 16},
      {"clause record", [] { alloc_clause(HEAP_ZONE); }, STRINGS, 20},
      {"temp clause", [] { alloc_clause(TEMP_ZONE); }, TEMP, 20},
      {"predicate entry", [] { alloc_predicate_entry(); }, STRINGS, 12},
      {"real", [] { alloc_real(HEAP_ZONE); }, STRINGS, 12},
      {"empty string", [] { alloc_chars(1, HEAP_ZONE); }, STRINGS, 4},
      {"3 chars", [] { alloc_chars(3, STRING_ZONE); }, STRINGS, 4},
      {"4 chars", [] { alloc_chars(4, CONTROL_ZONE); }, CONTROL, 8},
      {"copied text", [] { copy_text("abcd", HEAP_ZONE); }, STRINGS, 8},
      {"deterministic frame", [] { zone_alloc(14, CONTROL_ZONE); }, CONTROL,
       16},
      {"choice frame", [] { zone_alloc(26, CONTROL_ZONE); }, CONTROL, 28},
      {"heap block", [] { zone_alloc(12, HEAP_ZONE); }, HEAP, 16},
      {"trail entry", [] { trail_alloc(); }, TRAIL, 4},
      {"environment", [] { subst_alloc(24); }, SUBST, 24},
      {"empty environment", [] { subst_alloc(0); }, SUBST, 0},
  };
  stack_tops keep;
  for (const charge& c : table) {
    space_figures before = space_now();
    c.allocate();
    space_figures after = space_now();
    for (int z = 0; z < 6; ++z)
      EXPECT_EQ(before.free[z] - after.free[z], z == c.zone ? c.bytes : 0)
          << c.what << ", zone " << z;
  }
}

// Fills a fresh zone with allocations of one kind: how many fit while the
// top stays below the end (the trail may reach it), and what is left.
TEST(Zones, DefaultZonesHoldTheirLastWholeRecordBelowTheEnd) {
  struct capacity {
    const char* what;
    zone* z;
    std::function<void()> allocate;
    figure figure_index;
    int count;
    int left;
  } const table[] = {
      {"pairs in the heap", &Heap, [] { alloc_pair(HEAP_ZONE); }, HEAP, 1999,
       16},
      {"cells on the substitution stack", &SubstStack,
       [] { subst_alloc(CELL_SIZE); }, SUBST, 3999, 8},
      {"trail entries", &Trail, [] { trail_alloc(); }, TRAIL, 8000, 0},
      {"nodes on the control stack", &ControlStack,
       [] { alloc_node(CONTROL_ZONE); }, CONTROL, 3999, 8},
  };
  for (const capacity& c : table) {
    char* saved = c.z->top;
    c.z->top = c.z->base;
    for (int i = 0; i < c.count; ++i)
      c.allocate();
    EXPECT_EQ(space_now().free[c.figure_index], c.left) << c.what;
    c.z->top = saved;
  }
}

TEST(Zones, EnvironmentsAreNumberedByCellsFromTheBase) {
  stack_tops keep;
  SubstStack.top = SubstStack.base;
  subst_cell* query = subst_alloc(3 * CELL_SIZE);
  subst_cell* empty = subst_alloc(0);
  subst_cell* next = subst_alloc(CELL_SIZE);
  EXPECT_EQ(env_index(query), 0);
  EXPECT_EQ(env_index(empty), 3);
  EXPECT_EQ(env_index(next), 3);
  EXPECT_EQ(env_index(subst_alloc(CELL_SIZE)), 4);
}

// A heap pair's shadow lies at its own offset in HeapShadow; a pair that
// does not lie wholly in the heap has none.
TEST(Zones, OnlyAPairWhollyInTheHeapHasAShadow) {
  auto at = [](char* p) { return reinterpret_cast<const pair*>(p); };
  char* last = Heap.end - sizeof(pair);
  // Below the heap, computed as a number: no pointer may point there.
  auto* below = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(Heap.base) -
                                        sizeof(pair));
  EXPECT_EQ(heap_shadow(at(Heap.base)), HeapShadow);
  EXPECT_EQ(heap_shadow(at(last)), HeapShadow + (last - Heap.base));
  for (char* outside :
       {last + 1, Heap.end, below, StringZone.base, ControlStack.base})
    EXPECT_EQ(heap_shadow(at(outside)), nullptr);
}

// The printers check every node they reach: one in any zone passes, one
// anywhere else ends the program.
TEST(Zones, APointerOutsideTheZonesEndsTheProgram) {
  stack_tops keep;
  for (int kind : {HEAP_ZONE, CONTROL_ZONE, TEMP_ZONE, STRING_ZONE})
    check_pointer(alloc_node(kind));
#ifdef GTEST_HAS_DEATH_TEST
  static node outside;
  EXPECT_EXIT(check_pointer(&outside), testing::ExitedWithCode(1), "");
#else
  GTEST_SKIP() << "a death test needs a fork, which node has not";
#endif
}

// As many temporary clauses as the temp zone is charged for fit in their
// arena; emptying the zone kills every one, and a clause made afterwards in
// the same slot lives.
TEST(Zones, TempClausesFillTheirArenaAndDieWithTheirGeneration) {
  stack_tops keep;
  empty_temp_zone();
  uint32_t fit = (TempZone.size - 1) / charged(CLAUSE_SIZE);
  clause_record* first = nullptr;
  clause_record* last = nullptr;
  for (uint32_t i = 0; i < fit; ++i) {
    last = alloc_clause(TEMP_ZONE);
    if (!first) first = last;
  }
  EXPECT_LE(reinterpret_cast<char*>(last) + sizeof(temp_clause),
            TempZone.clauses.end);
  EXPECT_EQ(space_now().free[TEMP], TempZone.size - fit * charged(CLAUSE_SIZE));
  EXPECT_TRUE(clause_alive(first));
  EXPECT_TRUE(clause_alive(last));
  empty_temp_zone();
  EXPECT_FALSE(clause_alive(first));
  EXPECT_FALSE(clause_alive(last));
  EXPECT_EQ(alloc_clause(TEMP_ZONE), first);
  EXPECT_TRUE(clause_alive(first));
  EXPECT_FALSE(clause_alive(last));
  EXPECT_TRUE(clause_alive(alloc_clause(HEAP_ZONE)));
}

}  // namespace
