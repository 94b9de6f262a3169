// Unit tests of the builtin registry: the atoms of BuiltinTable's rows are
// the builtins, and no other atom is one.
#include "builtins/prbltin.h"

#include <gtest/gtest.h>

#include "core/pratom.h"
#include "tests/unit_support.h"

namespace {

// A builtin is told by its atom's place among the first atoms made, so
// every row must have made an atom of its own before any other atom was
// made: a name two rows share, or an atom interned among the rows, leaves
// the count of builtin atoms apart from the rows'.
TEST(Builtins, TheBuiltinsAreExactlyTheAtomsOfTheTable) {
  for (int i = 0; i < BuiltinCount; ++i) {
    atom_entry* atom = find_atom(BuiltinTable[i].name);
    ASSERT_NE(atom, nullptr) << BuiltinTable[i].name;
    EXPECT_TRUE(is_builtin_atom(atom)) << BuiltinTable[i].name;
  }
  EXPECT_FALSE(is_builtin_atom(NilAtom));
  EXPECT_FALSE(is_builtin_atom(intern_atom("user_atom_later")));
  int builtins = 0;
  for (atom_entry* bucket : AtomTable)
    for (atom_entry* e = bucket; e; e = e->next)
      builtins += is_builtin_atom(e);
  EXPECT_EQ(builtins, BuiltinCount);
}

}  // namespace
