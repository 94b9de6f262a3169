// Unit tests of the atom table: the bucket of a name, the order within a
// bucket, what creates an atom and what does not, and which atoms are
// builtins.
#include "core/pratom.h"

#include <gtest/gtest.h>

#include <string>

#include "builtins/prbltin.h"
#include "core/pralloc.h"
#include "tests/unit_support.h"

namespace {

TEST(Atoms, TheBucketIsTheByteSumModulo103) {
  struct bucket {
    std::string name;
    int hash;
  } const table[] = {
      {"", 0},
      {"a", 97},
      {"ab", 92},
      {"ba", 92},
      {"()", 81},
      {"tell", 21},
      {"newint", 43},
      {"\xff\xff", 98},             // bytes above 127
      {std::string(300, 'z'), 35},  // sum above 32767
  };
  for (const bucket& b : table)
    EXPECT_EQ(atom_hash(b.name.c_str()), b.hash) << b.name;
}

TEST(Atoms, NewAtomsGoToTheEndOfTheirBucket) {
  // Same byte sum, so the same bucket; both are new.
  atom_entry* first = intern_atom("qxw");
  atom_entry* second = intern_atom("wxq");
  ASSERT_NE(first, second);
  ASSERT_EQ(atom_hash("qxw"), atom_hash("wxq"));
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(second->next, nullptr);
  atom_entry* e = AtomTable[atom_hash("qxw")];
  while (e && e != first)
    e = e->next;
  EXPECT_EQ(e, first) << "the first is linked in its bucket";
  EXPECT_EQ(find_atom("qxw"), first);
  EXPECT_EQ(find_atom("wxq"), second);
}

TEST(Atoms, InterningAgainCreatesNothing) {
  atom_entry* foo = intern_atom("foo_again");
  space_figures before = space_now();
  EXPECT_EQ(intern_atom("foo_again"), foo);
  EXPECT_EQ(space_now().free[STRINGS], before.free[STRINGS]);
  atom_entry* upper = intern_atom("Foo_again");
  EXPECT_NE(upper, foo) << "names are case-sensitive";
  EXPECT_STREQ(upper->name, "Foo_again");
}

TEST(Atoms, FindAtomOfAnUnknownNameCreatesNothing) {
  space_figures before = space_now();
  EXPECT_EQ(find_atom("never_interned_here"), nullptr);
  EXPECT_EQ(find_atom("never_interned_here"), nullptr);
  EXPECT_EQ(space_now().free[STRINGS], before.free[STRINGS]);
}

// Each row of the table is an atom of its own with the row's routine, and
// the atoms made after the last row are not builtins.
TEST(Atoms, TheBuiltinsAreExactlyTheAtomsOfTheTable) {
  ASSERT_NE(LastBuiltin, nullptr);
  EXPECT_STREQ(LastBuiltin->name, BuiltinTable[BuiltinCount - 1].name);
  for (int i = 0; i < BuiltinCount; ++i) {
    atom_entry* atom = find_atom(BuiltinTable[i].name);
    ASSERT_NE(atom, nullptr) << BuiltinTable[i].name;
    EXPECT_TRUE(is_builtin_atom(atom)) << BuiltinTable[i].name;
    EXPECT_EQ(atom->definition.routine, BuiltinTable[i].routine)
        << BuiltinTable[i].name;
  }
  EXPECT_FALSE(is_builtin_atom(NilAtom));
  EXPECT_STREQ(NilAtom->name, "()");
  EXPECT_FALSE(is_builtin_atom(intern_atom("user_atom_later")));
  int builtins = 0;
  for (atom_entry* bucket : AtomTable)
    for (atom_entry* e = bucket; e; e = e->next)
      builtins += is_builtin_atom(e);
  EXPECT_EQ(builtins, BuiltinCount);
}

}  // namespace
