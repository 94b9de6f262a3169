// Unit tests of unification: which variable a binding goes to, what the
// trail records and undoes, types that never convert, and terms that are
// cyclic or nested very deeply.
#include "engine/prunify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "core/pralloc.h"
#include "database/prindex.h"
#include "engine/prlush.h"
#include "reader/prparse.h"
#include "tests/unit_support.h"

namespace {

TEST(Unify, AVariableWithItselfBindsNothing) {
  empty_stacks keep;
  instance t = read_instance("(X X)");
  subst_cell** mark = trail_top();
  EXPECT_EQ(unify(t.at(0), t.env, t.at(1), t.env), 1);
  EXPECT_EQ(trail_top(), mark);
  EXPECT_EQ(t.cell(0)->bound, nullptr);
}

TEST(Unify, InOneEnvironmentTheSecondVariableIsBound) {
  empty_stacks keep;
  instance t = read_instance("(X Y)");
  EXPECT_EQ(unify(t.at(0), t.env, t.at(1), t.env), 1);
  EXPECT_EQ(t.cell(0)->bound, nullptr);
  EXPECT_EQ(t.cell(1)->bound, t.at(0));
  EXPECT_EQ(t.cell(1)->env, t.env);
  EXPECT_EQ(trail_top()[-1], t.cell(1));
}

TEST(Unify, TheNewerEnvironmentsVariableIsBoundWhicheverSide) {
  for (bool older_first : {true, false}) {
    empty_stacks keep;
    instance older = read_instance("(A)");
    instance newer = read_instance("(B)");
    ASSERT_LT(older.env, newer.env);
    if (older_first)
      EXPECT_EQ(unify(older.at(0), older.env, newer.at(0), newer.env), 1);
    else
      EXPECT_EQ(unify(newer.at(0), newer.env, older.at(0), older.env), 1);
    EXPECT_EQ(older.cell(0)->bound, nullptr) << older_first;
    EXPECT_EQ(newer.cell(0)->bound, older.at(0)) << older_first;
    EXPECT_EQ(newer.cell(0)->env, older.env) << older_first;
  }
}

TEST(Unify, ValuesUnifyOnlyWithTheSameTypeAndValue) {
  struct match {
    std::string two_terms;
    int unifies;
  } const table[] = {
      {"(3 3)", 1},
      {"(3 3.0)", 0},
      {"(3.0 3)", 0},
      {"(2.5 2.50)", 1},
      {"(0.0 -0.0)", 1},
      {"(-1 4294967295)", 1},
      {"(abc \"abc\")", 0},
      {"(\"abc\" \"abc\")", 1},
      {"(\"abc\" \"abd\")", 0},
      {"(abc abd)", 0},
      {"(() ())", 1},
      {"(() (a))", 0},
      {"(f (f))", 0},
      {"((a b) (a b c))", 0},
      {"((a b c) (a b))", 0},
      {"((a | b) (a | b))", 1},
      {"((a | b) (a b))", 0},
      {"((f X (g Y)) (f 1 (g 2)))", 1},
  };
  for (const match& m : table) {
    empty_stacks keep;
    instance t = read_instance("(" + m.two_terms + ")");
    instance terms = {t.at(0), t.env};
    EXPECT_EQ(unify(terms.at(0), t.env, terms.at(1), t.env), m.unifies)
        << m.two_terms;
  }
}

TEST(Unify, ClauseReferencesUnifyWhenTheyDesignateOneRecord) {
  empty_stacks keep;
  clause_record* c1 = alloc_clause(CONTROL_ZONE);
  clause_record* c2 = alloc_clause(CONTROL_ZONE);
  node a = {CLAUSE, {.clause = c1}};
  node same = {CLAUSE, {.clause = c1}};
  node other = {CLAUSE, {.clause = c2}};
  subst_cell* env = reinterpret_cast<subst_cell*>(SubstStack.base);
  EXPECT_EQ(unify(&a, env, &same, env), 1);
  EXPECT_EQ(unify(&a, env, &other, env), 0);
}

TEST(Unify, APartialListTakesTheRestOfTheList) {
  empty_stacks keep;
  instance t = read_instance("((a | X) (a b c))");
  NODEPTR partial = t.at(0);
  NODEPTR full = t.at(1);
  EXPECT_EQ(unify(partial, t.env, full, t.env), 1);
  subst_cell* x = var_cell(&partial->value.list->tail, t.env);
  EXPECT_EQ(x->bound, &full->value.list->tail);
  EXPECT_EQ(x->env, t.env);
}

TEST(Unify, UndoingTheTrailRemovesExactlyTheLaterBindings) {
  empty_stacks keep;
  instance t = read_instance("(Z (f X Y c) (f 1 2 d) X Y)");
  ASSERT_EQ(unify(t.at(0), t.env, t.at(1), t.env), 1);  // Z, kept
  subst_cell** mark = trail_top();
  EXPECT_EQ(unify(t.at(1), t.env, t.at(2), t.env), 0);
  EXPECT_NE(t.cell(3)->bound, nullptr) << "a failed unify leaves X bound";
  EXPECT_NE(t.cell(4)->bound, nullptr);
  undo_trail(mark);
  EXPECT_EQ(trail_top(), mark);
  EXPECT_EQ(t.cell(3)->bound, nullptr);
  EXPECT_EQ(t.cell(4)->bound, nullptr);
  EXPECT_NE(t.cell(0)->bound, nullptr);
  undo_trail(mark);  // undoing to the top does nothing
  EXPECT_NE(t.cell(0)->bound, nullptr);
}

TEST(Unify, DereferenceFollowsTheChainToItsEnd) {
  empty_stacks keep;
  instance t = read_instance("(X Y Z 5)");
  bind(t.at(0), t.env, t.at(1), t.env);
  bind(t.at(1), t.env, t.at(2), t.env);
  EXPECT_EQ(dereference(t.at(0), t.env), 0);
  EXPECT_EQ(DerefNode, t.at(2));
  EXPECT_EQ(DerefEnv, t.env);
  bind(t.at(2), t.env, t.at(3), t.env);
  EXPECT_EQ(dereference(t.at(0), t.env), 1);
  EXPECT_EQ(DerefNode, t.at(3));
  EXPECT_EQ(dereference(t.at(3), nullptr), 1) << "a value stays as it is";
  EXPECT_EQ(DerefNode, t.at(3));
}

TEST(Unify, TwoCyclicTermsFailWithinBoundedSteps) {
  for (const char* text : {"((a | X) (a | Y) X Y)", "((f X) (f Y) X Y)",
                           "((f X) (f (f Y)) X Y)"}) {
    empty_stacks keep;
    instance t = read_instance(text);
    bind(t.at(2), t.env, t.at(0), t.env);  // no occurs check
    bind(t.at(3), t.env, t.at(1), t.env);
    EXPECT_EQ(unify(t.at(2), t.env, t.at(3), t.env), 0) << text;
    // The same cyclic term read twice in one environment is one molecule.
    subst_cell** mark = trail_top();
    EXPECT_EQ(unify(t.at(2), t.env, t.at(2), t.env), 1) << text;
    EXPECT_EQ(trail_top(), mark) << text;
  }
}

// ((( ... a ... ))) nested `depth` times, through one binding per level:
// the list (X) read in environment k has X bound to the list in k + 1.
struct deep_term {
  instance list;
  std::vector<subst_cell> envs;
};

void make_deep(deep_term& d, int depth) {
  d.list = read_instance("(X)");
  d.envs.assign(static_cast<size_t>(depth), subst_cell{nullptr, nullptr});
  for (int k = 0; k + 1 < depth; ++k)
    d.envs[static_cast<size_t>(k)] = {&d.envs[static_cast<size_t>(k) + 1],
                                      d.list.list};
  d.envs.back() = {d.list.env, NilNode};
}

TEST(Unify, DeepListHeadsUnifyWithinTheDepthBoundAndFailBeyond) {
  empty_stacks keep;
  for (int depth : {5000, 4 * MAX_TERM_DEPTH}) {
    deep_term a, b;
    make_deep(a, depth);
    make_deep(b, depth);
    int expected = depth < MAX_TERM_DEPTH ? 1 : 0;
    EXPECT_EQ(unify(a.list.list, a.envs.data(), b.list.list, b.envs.data()),
              expected)
        << depth;
  }
}

// What a unification left on the trail: each cell it bound, with the value.
struct binding {
  subst_cell* cell;
  NODEPTR bound;
  subst_cell* env;
  bool operator==(const binding&) const = default;
};

std::vector<binding> trailed_since(subst_cell** mark) {
  std::vector<binding> out;
  for (subst_cell** p = mark; p < trail_top(); ++p)
    out.push_back({*p, (*p)->bound, (*p)->env});
  return out;
}

// The head path must give what unify gives on the two argument lists: the
// result, and the same cells bound to the same values in the same order.
// The goal's list is element 0 of its text, and the elements after it are
// bound in pairs first, so that the goal's side has chains to walk; or, in
// a row with values, bound in turn to their elements, which lie in an
// environment of their own.
TEST(Unify, ClauseHeadsUnifyAsTheGeneralUnification) {
  struct head_case {
    const char* goal;
    const char* head;
    int unifies;
    const char* values = nullptr;
  } const table[] = {
      {"((T L R) T (1 2) L (3))", "((H | T) L (H | R))", 1},
      {"((T L R) T (1 2) L (3) R (9 | X))", "((H | T) L (H | R))", 0},
      {"((a a))", "(X X)", 1},
      {"((a b))", "(X X)", 0},
      {"((A 1 B) B ())", "(a 1 ())", 1},
      {"((A 1 B) B (c))", "(a 1 ())", 0},
      {"(((f (g 1)) Y))", "((f (g X)) X)", 1},
      {"(((X 1) X) X 1)", "((Y Y) Y)", 1},
      {"(((X 2) X) X 1)", "((Y Y) Y)", 0},
      {"(Args Args (1 2))", "(A B)", 1},
      {"(Args)", "(A B)", 1},
      {"((1 2))", "(A)", 0},
      {"((1))", "(A B)", 0},
      {"((\"s\" X 2.5))", "(\"s\" 1.5 Y)", 1},
      {"((\"s\" 1.5))", "(\"t\" X)", 0},
      {"((X Y) X Z Y Z)", "(A A)", 1},
      {"((A (b | C)))", "(A (b c d))", 1},
      {"((A (b c)))", "(A (b | A))", 1},
      {"((c (b d)))", "(A (b | A))", 0},
      // met again bound to the goal's unbound variable
      {"((U V))", "(X X)", 1},
      {"((U U))", "(X X)", 1},
      {"((U 5))", "(X X)", 1},
      {"((U (1 2)))", "(X X)", 1},
      {"((U V) U W)", "(X X)", 1},
      {"((U V W) U 3 W 4)", "(X X Y)", 1},
      {"((U V) U 3 V 4)", "(X X)", 0},
      // simple heads: variables met once, and list cells (X|Y) of a
      // variable and a variable met once
      {"((X X Y) Y b)", "(U V W)", 1},
      {"((a | T))", "(U V)", 1},
      {"((a b c))", "(U V)", 0},
      {"((a b) X) X c", "(U V | W)", 1},
      {"((X (1 2) X))", "(A (H | T) (H | R))", 1},
      {"((X (1 2) (1 | Y)) Y (3))", "(A (H | T) (H | R))", 1},
      {"((X (1 2) (2 3)))", "(A (H | T) (H | R))", 0},
      {"((X 5 (1 2)))", "(A (H | T) B)", 0},
      {"((G G))", "((X | Z) (W | Y))", 1},
      {"((G (1 | T)))", "((X | Y) (X | Z))", 1},
      {"(((a | b) X))", "((H | T) Y)", 1},
      {"((X X))", "((H | T) (U | V))", 1},
      // met again bound to a list, against another list
      {"(((a U 1 b) (V c W b)))", "(X X)", 1},
      {"(((U a | T) (U a | T)))", "(X X)", 1},
      {"(((a U 1 b) (V c 2 b)))", "(X X)", 0},
      {"(((a \"s\" 1.5 U) (a \"s\" 1.5 2)))", "(X X)", 1},
      {"(((a \"s\" U) (a \"t\" 2)))", "(X X)", 0},
      {"(((a 1.5 U) (a 2.5 2)))", "(X X)", 0},
      {"(((a (b U) c V) (a (b 1) c 2)))", "(X X)", 1},
      {"(((a (b U) c) (a (b 1) d)))", "(X X)", 0},
      {"(((a | 3) (a | 3)))", "(X X)", 1},
      {"(((a | 3) (a | 4)))", "(X X)", 0},
      {"(((a | \"s\") (a | \"s\")))", "(X X)", 1},
      {"(((a | \"s\") (a | \"t\")))", "(X X)", 0},
      {"(((a | T) (a b c)))", "(X X)", 1},
      {"(((a b c) (a | T)))", "(X X)", 1},
      {"(((a | T) (a | S)))", "(X X)", 1},
      {"(((a b) (a b c)))", "(X X)", 0},
      {"(((a b c) (a b)))", "(X X)", 0},
      {"(((1 a) (a 1)))", "(X X)", 0},
      {"(((U V) L) L (W W))", "(X X)", 1},
      {"((L L) L (a B))", "(X X)", 1},
      {"(((a | T) (a | 3)) T 3)", "(X X)", 1},
      {"(((a | T) (a | 4)) T 3)", "(X X)", 0},
      {"(((a | T) (a | S)) T \"s\" S \"s\")", "(X X)", 1},
      {"((L L) L (a | L))", "(X X)", 1},            // cyclic, against itself
      {"((P Q) P (a | P) Q (a | Q))", "(X X)", 0},  // two cyclic lists
      {"(((U V) L) L (W | T) T (1))", "(X X)", 1},
      // lists whose tails are bound to lists of another environment
      {"(((a | T) (a | S)) T S)", "(X X)", 1, "((b V 1) (W c 1))"},
      {"(((a | T) (a | S)) T S)", "(X X)", 1, "((b V \"s\") (W c \"s\"))"},
      {"(((a | T) (a | S)) T S)", "(X X)", 0, "((b V 1) (W c 2))"},
      {"(((a | T) (a | S)) T S)", "(X X)", 1, "((b V (d)) (W c (d)))"},
  };
  for (const head_case& c : table) {
    empty_stacks keep;
    instance goal = read_instance(c.goal);
    int elements = 0;
    for (NODEPTR n = goal.list; n->type == PAIR; n = &n->value.list->tail)
      ++elements;
    if (c.values) {
      instance values = read_instance(c.values);
      for (int i = 1; i < elements; ++i)
        ASSERT_EQ(unify(goal.at(i), goal.env, values.at(i - 1), values.env), 1)
            << c.goal;
    } else {
      for (int i = 1; i + 1 < elements; i += 2)
        ASSERT_EQ(unify(goal.at(i), goal.env, goal.at(i + 1), goal.env), 1)
            << c.goal;
    }
    // The clause (p arg1 arg2 ...), with the keys a permanent clause has.
    instance head = read_instance(std::string("((p | ") + c.head + "))");
    NODEPTR args = &head.at(0)->value.list->tail;
    subst_cell** mark = trail_top();
    EXPECT_EQ(unify(args, head.env, goal.at(0), goal.env), c.unifies)
        << c.head << " against " << c.goal;
    std::vector<binding> general = trailed_since(mark);
    undo_trail(mark);
    clause_record clause = {};
    set_clause_head(&clause, head.at(0));
    goal_args walked = walk_goal_args(goal.at(0), goal.env);
    // Every head goes the general head walk, a simple one the simple walk
    // too, and a plain one all three.
    const struct {
      const char* name;
      head_result (*walk)(NODEPTR, subst_cell*, const goal_args&);
      bool fits;
    } walks[] = {{"general", unify_head, true},
                 {"simple", unify_simple_head, clause.simple_head != 0},
                 {"plain", unify_plain_head, clause.plain_head != 0}};
    for (const auto& w : walks) {
      if (!w.fits) continue;
      EXPECT_EQ(w.walk(clause.args, head.env, walked), c.unifies)
          << c.head << " against " << c.goal << " (" << w.name << ")";
      if (c.unifies) {
        EXPECT_EQ(trailed_since(mark), general) << c.head << " " << w.name;
      }
      undo_trail(mark);
    }
  }
}

// Every element of (v0 ... v(n-1)) and (0 ... n-1), or a cell's
// constants, as a list text.
std::string counted_list(int n, const char* prefix) {
  std::string text = "(";
  for (int i = 0; i < n; ++i) {
    if (i) text += ' ';
    text += prefix;
    text += std::to_string(i);
  }
  text += ')';
  return text;
}

// A variable met again bound to a list with a binding to make in every
// cell, longer than the lists that are walked apart from the general
// unification, against a trail left with room for `room` entries: the
// bindings are those of the general unification as far as they fit, the
// one that finds the trail full is made, and nothing follows it.
TEST(Unify, AHeadThatFillsTheTrailBindsAsTheGeneralUnificationAsFarAsItFits) {
  const int cells = 70;
  const int bindings = cells + 1;  // the head's X, then one a cell
  std::string goal_text = "((";
  goal_text += counted_list(cells, "V");
  goal_text += ' ';
  goal_text += counted_list(cells, "");
  goal_text += "))";
  for (int room : {1, 2, 10, 64, 65, 66, 67, 70, 71, 72, 200}) {
    empty_stacks keep;
    instance goal = read_instance(goal_text);
    instance head = read_instance("((X X))");
    subst_cell** mark = trail_top();
    ASSERT_EQ(unify(head.at(0), head.env, goal.at(0), goal.env), 1);
    std::vector<binding> general = trailed_since(mark);
    ASSERT_EQ(general.size(), static_cast<size_t>(bindings));
    undo_trail(mark);
    subst_cell filler = {nullptr, nullptr};
    const auto entry = static_cast<ptrdiff_t>(TRAIL_ENTRY_SIZE * NATIVE_FACTOR);
    while ((Trail.end - Trail.top) / entry > room)
      *trail_alloc() = &filler;
    subst_cell** full_mark = trail_top();
    int result =
        unify_head(head.at(0), head.env, walk_goal_args(goal.at(0), goal.env));
    std::vector<binding> fitted = trailed_since(full_mark);
    if (room >= bindings) {
      EXPECT_EQ(result, 1) << room;
      EXPECT_EQ(fitted, general) << room;
    } else {
      EXPECT_EQ(result, HEAD_TRAIL_FULL) << room;
      EXPECT_TRUE(trail_full()) << room;
      EXPECT_EQ(fitted,
                std::vector<binding>(general.begin(), general.begin() + room))
          << room;
      const binding& last = general[static_cast<size_t>(room)];
      EXPECT_EQ(last.cell->bound, last.bound) << room;
      EXPECT_EQ(last.cell->env, last.env) << room;
      last.cell->bound = nullptr;  // made but not trailed
      if (room + 1 < bindings) {
        EXPECT_EQ(general[static_cast<size_t>(room) + 1].cell->bound, nullptr)
            << room;
      }
    }
    undo_trail(mark);
  }
}

}  // namespace

namespace {

// Simple and plain heads against a trail with room for 0 to 20 entries:
// they bind what the general walk binds, as far as it fits, and find the
// trail full at the same binding.
TEST(Unify, SimpleHeadsFillTheTrailAsTheGeneralWalkAtEveryRoom) {
  const struct {
    const char* head;
    const char* goal;
  } table[] = {
      // Eight arguments, each binding two cells or one.
      {"((p (A|B) (C|D) E F (G|H) I (J|K) L))",
       "((p (1 2) (x|Y) (a) b (c d) Z (Z) W))"},
      // Seventeen bindings: two an argument, one for the goal's tail.
      {"((p (A|B) (C|D) (E|F) (G|H) (I|J) (K|L) (M|N) (O|P)))",
       "((p (1) (2) (3) (4) (5) (6) (7) (8)|T))"},
      // The goal's unbound variables take the head's lists.
      {"((p (A|B) (C|D) E))", "((p X Y Z))"},
      // A variable met again, which unify_again walks.
      {"((p (A|B) C (A|D)))", "((p (1 2) (3) (1|R)))"},
      // Plain: the goal's list ends in a variable after the arguments.
      {"((p A B C D E F G H))", "((p 1 2 3 4 5 6 7 8|T))"},
      {"((p A B))", "((p X Y))"},
  };
  for (const auto& row : table) {
    for (int room = 0; room <= 20; ++room) {
      empty_stacks keep;
      instance goal = read_instance(row.goal);
      instance head = read_instance(row.head);
      NODEPTR args = &head.at(0)->value.list->tail;
      ASSERT_TRUE(head_is_simple(args)) << row.head;
      bool plain = true;
      for (const node* a = args; a->type == PAIR; a = &a->value.list->tail)
        plain = plain && a->value.list->head.type == VAR;
      subst_cell filler = {nullptr, nullptr};
      const auto entry =
          static_cast<ptrdiff_t>(TRAIL_ENTRY_SIZE * NATIVE_FACTOR);
      while ((Trail.end - Trail.top) / entry > room)
        *trail_alloc() = &filler;
      NODEPTR goal_args_node = &goal.at(0)->value.list->tail;
      subst_cell** mark = trail_top();
      int general =
          unify_head(args, head.env, walk_goal_args(goal_args_node, goal.env));
      std::vector<binding> reference = trailed_since(mark);
      undo_trail(mark);
      // A binding made but not trailed, where the trail was full.
      for (subst_cell* c = goal.env; c < head.env + 16; ++c)
        c->bound = nullptr;
      int result =
          plain ? unify_plain_head(args, head.env,
                                   walk_goal_args(goal_args_node, goal.env))
                : unify_simple_head(args, head.env,
                                    walk_goal_args(goal_args_node, goal.env));
      EXPECT_EQ(result, general) << row.head << " room " << room;
      EXPECT_EQ(trailed_since(mark), reference) << row.head << " room " << room;
      undo_trail(mark);
      for (subst_cell* c = goal.env; c < head.env + 16; ++c)
        c->bound = nullptr;
    }
  }
}

}  // namespace

namespace {

// Generated heads against generated goals, at every trail room from none
// to more than the walk needs: each walk that fits a head gives the general
// head walk's result, the same entries on the trail in the same order, and
// the same cells bound (a binding that found the trail full is made and not
// trailed). The general walk itself is held to unify where the trail has
// room. Heads are mostly of the shapes the specialised walks take:
// variables met once and list cells (X|Y), with X met before or not; the
// rest have constants, variables met again and nested lists. Goals share
// their variables, bind some of them to one another or to lists first,
// and may be longer or shorter than the head or end in a variable.
struct text_maker {
  uint32_t state;
  int head_args;  // of the last head made
  int below(int n) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % static_cast<uint32_t>(n));
  }
  std::string goal_term(int depth) {
    static const char* const leaves[] = {"a",  "b",  "()", "1", "2",
                                         "G0", "G1", "G2", "G3"};
    int pick = below(depth > 0 ? 12 : 9);
    if (pick < 9) return leaves[pick];
    std::string text = "(";
    int elements = 1 + below(3);
    for (int i = 0; i < elements; ++i) {
      if (i) text += ' ';
      text += goal_term(depth - 1);
    }
    if (below(3) == 0) {
      text += " | ";
      text += goal_term(0);
    }
    text += ')';
    return text;
  }
  std::string head() {
    int args = head_args = 1 + below(5);
    int vars = 0;
    auto var = [](int number) {
      std::string name = "V";
      name += std::to_string(number);
      return name;
    };
    auto fresh = [&] { return var(vars++); };
    auto met = [&] { return var(below(vars)); };
    std::string text = "((p";
    for (int i = 0; i < args; ++i) {
      int pick = below(10);
      text += ' ';
      if (pick < 4 || (pick >= 8 && vars == 0)) {
        text += fresh();
      } else if (pick < 8) {
        text += '(';
        text += pick < 6 || vars == 0 ? fresh() : met();
        text += " | ";
        text += fresh();
        text += ')';
      } else {
        static const char* const others[] = {"a",        "1",      "()",
                                             "(a | V0)", "(V0 b)", "\"s\""};
        text += below(2) ? met() : std::string(others[below(6)]);
      }
    }
    text += "))";
    return text;
  }
  std::string goal(int arguments) {
    int args = arguments + (below(6) == 0 ? below(3) - 1 : 0);
    std::string text = "((";
    for (int i = 0; i < args; ++i) {
      if (i) text += ' ';
      text += goal_term(2);
    }
    if (args > 0 && below(8) == 0) text += " | G3";
    text += ')';
    for (int pairs = below(3); pairs > 0; --pairs) {
      text += " G";
      text += std::to_string(below(4));
      text += ' ';
      text += goal_term(1);
    }
    text += ')';
    return text;
  }
};

int list_length(NODEPTR n) {
  int length = 0;
  for (; n->type == PAIR; n = &n->value.list->tail)
    ++length;
  return length;
}

TEST(Unify, GeneratedHeadsWalkAsTheGeneralWalkAtEveryTrailRoom) {
  clause_record record = {};
  clause_record* clause = &record;
  text_maker make = {20270105, 0};
  int compared[2] = {};
  for (int round = 0; round < 600; ++round) {
    empty_stacks keep;
    std::string head_text = make.head();
    std::string goal_text = make.goal(make.head_args);
    instance goal = read_instance(goal_text);
    bool prepared = true;
    int elements = list_length(goal.list);
    for (int i = 1; i + 1 < elements; i += 2)
      prepared = prepared &&
                 unify(goal.at(i), goal.env, goal.at(i + 1), goal.env) == 1;
    if (!prepared) continue;  // the goal's own bindings clash
    instance head = read_instance(head_text);
    set_clause_head(clause, head.at(0));
    NODEPTR goal_list = goal.at(0);
    NODEPTR args = clause->args;
    std::string name = head_text + " against " + goal_text;
    // The cells either instance may bind, as they are before the walks.
    subst_cell* low = goal.env;
    subst_cell* high = head.env + 16;
    std::vector<subst_cell> before(low, high);
    auto restore = [&] { std::copy(before.begin(), before.end(), low); };

    subst_cell** start = trail_top();
    int unified = unify(args, head.env, goal_list, goal.env);
    std::vector<binding> expected = trailed_since(start);
    undo_trail(start);
    restore();
    ASSERT_EQ(unify_head(args, head.env, walk_goal_args(goal_list, goal.env)),
              unified)
        << name;
    if (unified) {
      ASSERT_EQ(trailed_since(start), expected) << name;
    }
    int needed = static_cast<int>(expected.size());
    undo_trail(start);
    restore();

    const struct {
      head_result (*walk)(NODEPTR, subst_cell*, const goal_args&);
      bool fits;
    } walks[] = {
        {unify_simple_head, clause->simple_head != 0},
        {unify_plain_head, clause->plain_head != 0},
    };
    const auto entry = static_cast<ptrdiff_t>(TRAIL_ENTRY_SIZE * NATIVE_FACTOR);
    subst_cell filler = {nullptr, nullptr};
    for (int room = 0; room <= needed + 2; ++room) {
      while ((Trail.end - Trail.top) / entry > room)
        *trail_alloc() = &filler;
      subst_cell** mark = trail_top();
      head_result reference =
          unify_head(args, head.env, walk_goal_args(goal_list, goal.env));
      std::vector<binding> trailed = trailed_since(mark);
      std::vector<subst_cell> cells(low, high);
      undo_trail(mark);
      restore();
      for (size_t w = 0; w < std::size(walks); ++w) {
        if (!walks[w].fits) continue;
        ++compared[w];
        EXPECT_EQ(
            walks[w].walk(args, head.env, walk_goal_args(goal_list, goal.env)),
            reference)
            << name << " walk " << w << " room " << room;
        EXPECT_EQ(trailed_since(mark), trailed)
            << name << " walk " << w << " room " << room;
        EXPECT_TRUE(std::equal(cells.begin(), cells.end(), low,
                               [](const subst_cell& x, const subst_cell& y) {
                                 return x.env == y.env && x.bound == y.bound;
                               }))
            << name << " walk " << w << " room " << room;
        undo_trail(mark);
        restore();
      }
      undo_trail(start);
    }
  }
  // Each walk met enough heads of its own for the comparison to count.
  for (int w = 0; w < 2; ++w)
    EXPECT_GT(compared[w], 100) << w;
}

}  // namespace
