// The first-argument index against the chain it indexes: after every kind of
// change of a chain, the candidates the index gives a goal with a key are
// exactly the clauses a walk of the chain would not pass over, in order,
// and the chain's last clause, count, largest environment and list_skip are
// those a walk finds.
#include "database/prindex.h"

#include <random>
#include <string>
#include <vector>

#include "core/pratom.h"
#include "database/prconsult.h"
#include "database/prcopy.h"
#include "tests/unit_support.h"

namespace {

// A goal's first argument, as the loop keys it.
struct goal_key {
  uint16_t type;
  uintptr_t value;
};

// True when a walk of the chain tries c on a goal with the key: its first
// argument is a variable, or none, or a constant of the key's type that the
// key does not tell apart from its own.
bool walk_tries(const clause_record* c, goal_key key) {
  uint8_t type = c->first_type;
  if (type == VAR || type == KEYED_VAR) return true;
  if (type != key.type) return false;
  const node& first = c->args->value.list->head;
  if (type == ATOM)
    return reinterpret_cast<uintptr_t>(first.value.atom) == key.value;
  if (type == INT)
    return static_cast<uint32_t>(first.value.integer) == key.value;
  return true;
}

// list_skip as a walk of the whole chain finds it.
uint8_t walked_list_skip(const atom_entry* atom) {
  uint16_t largest = 0;
  uint8_t count = 0;
  for (const clause_record* c = atom->definition.clauses; c; c = c->next) {
    if (!first_is_constant(c->first_type) || c->is_temp || count == 255)
      return c->env_size >= largest ? count : 0;
    if (c->env_size > largest) largest = c->env_size;
    ++count;
  }
  return 0;
}

std::vector<clause_record*> chain_of(const atom_entry* atom) {
  std::vector<clause_record*> chain;
  for (clause_record* c = atom->definition.clauses; c; c = c->next)
    chain.push_back(c);
  return chain;
}

// Compares the index of atom with a walk of its chain, for every key.
void expect_index_matches_chain(const atom_entry* atom,
                                const std::vector<goal_key>& keys,
                                const std::string& step) {
  std::vector<clause_record*> chain = chain_of(atom);
  const predicate_index& pi = *index_of(atom);
  ASSERT_EQ(pi.count, chain.size()) << step;
  if (!chain.empty()) {
    EXPECT_EQ(pi.last, chain.back()) << step;
  }
  uint16_t largest = 0;
  for (clause_record* c : chain) {
    if (c->env_size > largest) largest = c->env_size;
    EXPECT_EQ(index_of(c)->predicate, atom) << step;
    EXPECT_EQ(c->in_index, chain.size() >= INDEX_MIN_CLAUSES) << step;
  }
  EXPECT_EQ(pi.max_env, largest) << step;
  EXPECT_EQ(atom->list_skip, walked_list_skip(atom)) << step;
  for (goal_key key : keys) {
    std::vector<clause_record*> want, got;
    for (clause_record* c : chain)
      if (walk_tries(c, key)) want.push_back(c);
    for (clause_record* c = first_candidate(atom, key.value, key.type); c;
         c = next_candidate(atom, c, *index_of(c), key.value, key.type)) {
      EXPECT_TRUE(candidate_holds(*index_of(c), key.value, key.type)) << step;
      got.push_back(c);
      if (got.size() > chain.size()) break;
    }
    EXPECT_EQ(got, want) << step << ", key type " << key.type;
  }
}

// Random changes of one chain, of every kind the database makes, checked
// after each one.
TEST(Index, CandidatesAreTheClausesAWalkTriesAfterEveryChange) {
  empty_stacks keep;
  atom_entry* atom = intern_atom("ix");
  atom_entry* a = intern_atom("a");
  atom_entry* b = intern_atom("b");
  const std::vector<goal_key> keys = {
      {ATOM, reinterpret_cast<uintptr_t>(a)},
      {ATOM, reinterpret_cast<uintptr_t>(b)},
      {ATOM, reinterpret_cast<uintptr_t>(intern_atom("zz"))},
      {INT, 1},
      {INT, 2},
      {INT, static_cast<uint32_t>(-7)},
      {STRING, 0},
      {REAL, 0},
  };
  const char* texts[] = {
      "(ix a)",   "(ix b X)", "(ix 1)",       "(ix 2 Y Z)",   "(ix -7)",
      "(ix X)",   "(ix X a)", "(ix (p q))",   "(ix (H|T))",   "(ix \"s\" A B)",
      "(ix 2.5)", "(ix)",     "(ix X Y Z W)", "((ix a) (q))", "((ix X 1) (q))",
  };
  std::mt19937 random(27);
  auto pick = [&random](size_t n) { return static_cast<size_t>(random() % n); };
  int temp_count = 0;
  for (int step = 0; step < 400; ++step) {
    std::vector<clause_record*> chain = chain_of(atom);
    int what = static_cast<int>(pick(10));
    std::string label = "step " + std::to_string(step);
    if (what <= 2 || chain.empty()) {
      bool temp = temp_count < 40 && pick(3) == 0;
      instance t = read_instance(texts[pick(std::size(texts))]);
      ASSERT_TRUE(assert_last(temp ? TEMP_ZONE : HEAP_ZONE, t.list, t.env));
      temp_count += temp;
      label += " assertz";
    } else if (what == 3) {
      bool temp = temp_count < 40 && pick(3) == 0;
      instance t = read_instance(texts[pick(std::size(texts))]);
      ASSERT_TRUE(assert_first(temp ? TEMP_ZONE : HEAP_ZONE, t.list, t.env));
      temp_count += temp;
      label += " asserta";
    } else if (what == 4) {
      instance t = read_instance(texts[pick(std::size(texts))]);
      auto n = static_cast<int32_t>(2 + pick(chain.size()));
      ASSERT_TRUE(assert_at(HEAP_ZONE, t.list, t.env, n));
      label += " asserta at " + std::to_string(n);
    } else if (what <= 6) {
      clause_record* gone = chain[pick(chain.size())];
      ASSERT_TRUE(remove_clause_from(atom, gone));
      EXPECT_EQ(index_of(gone)->predicate, nullptr) << label;
      label += " remove";
    } else if (what == 7) {
      // imodify of a clause's integer first argument.
      std::vector<clause_record*> numbered;
      for (clause_record* c : chain)
        if (c->first_type == INT) numbered.push_back(c);
      if (numbered.empty()) continue;
      node& first = numbered[pick(numbered.size())]->args->value.list->head;
      first.value.integer = static_cast<int32_t>(pick(3)) + 1;
      rekey_integer_clauses();
      label += " imodify";
    } else if (what == 8 && pick(4) == 0) {
      remove_temp_clauses();
      temp_count = 0;
      label += " clean_temp";
    } else {
      continue;
    }
    expect_index_matches_chain(atom, keys, label);
    if (testing::Test::HasFailure()) return;
  }
  remove_temp_clauses();
  expect_index_matches_chain(atom, keys, "last clean_temp");
}

// Appends cost the same whatever the length of the chain: the last clause
// is kept, so no walk of the chain is needed. A chain of many clauses keeps
// its last one through appends at both ends and a removal of the last.
TEST(Index, TheLastClauseFollowsTheChain) {
  empty_stacks keep;
  atom_entry* atom = intern_atom("lastly");
  for (int i = 0; i < 300; ++i) {
    instance t = read_instance("(lastly " + std::to_string(i) + ")");
    ASSERT_TRUE(assert_last(i % 2 ? TEMP_ZONE : HEAP_ZONE, t.list, t.env));
    ASSERT_EQ(index_of(atom)->last->args->value.list->head.value.integer, i);
  }
  instance t = read_instance("(lastly first)");
  ASSERT_TRUE(assert_first(HEAP_ZONE, t.list, t.env));
  EXPECT_EQ(index_of(atom)->last->args->value.list->head.value.integer, 299);
  ASSERT_TRUE(remove_clause_from(atom, index_of(atom)->last));
  EXPECT_EQ(index_of(atom)->last->args->value.list->head.value.integer, 298);
  remove_temp_clauses();
  EXPECT_EQ(index_of(atom)->last->args->value.list->head.value.integer, 298);
  EXPECT_EQ(index_of(atom)->count, 151);
}

}  // namespace
