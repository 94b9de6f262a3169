// Unit tests of the atom table: the bucket of a name, the order within a
// bucket, and what creates an atom and what does not.
#include "core/pratom.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
