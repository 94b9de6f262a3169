// prunify: unification, as one loop. A pair's heads are unified before its
// tails. Walking along two lists is a loop of its own (unify_along); where
// both heads are lists themselves, the tails wait on a stack whose height
// is the nesting depth of the heads, bounded by MAX_TERM_DEPTH.
#include "engine/prunify.h"

#include <cstring>

#include "host/prerror.h"
#include "reader/prparse.h"

constexpr int UNIFICATION_TYPE_LINE = 176;

struct pending_tails {
  NODEPTR n1;
  subst_cell* e1;
  NODEPTR n2;
  subst_cell* e2;
};
static pending_tails Pending[MAX_TERM_DEPTH];

// Binds the cell and trails it. Within a head (IN_HEAD) a full trail is
// not reported here: the binding stays, the trail is left full and false
// comes back, for the resolution loop to report the overflow.
template <bool IN_HEAD>
static inline bool bind_cell(subst_cell* cell, NODEPTR value, subst_cell* env) {
  cell->env = env;
  cell->bound = value;
  if (IN_HEAD && trail_full()) return false;
  *trail_alloc() = cell;
  return true;
}

// Two walked molecules of which at least one is an unbound variable: of two
// unbound variables, the one in the newer (higher) environment is bound to
// the other; within one environment the second is bound to the first.
template <bool IN_HEAD>
static inline bool bind_either(subst_cell* c1, NODEPTR n1, subst_cell* e1,
                               subst_cell* c2, NODEPTR n2, subst_cell* e2) {
  if (!c2) return bind_cell<IN_HEAD>(c1, n2, e2);
  if (!c1) return bind_cell<IN_HEAD>(c2, n1, e1);
  if (e2 < e1) return bind_cell<IN_HEAD>(c1, n2, e2);
  if (c1 != c2) return bind_cell<IN_HEAD>(c2, n1, e1);
  return true;
}

// True when two walked non-variables have different types, and so do not
// unify; a type that is no node type ends the program.
static inline bool types_differ(uint16_t type, uint16_t other) {
  if (type == other) return false;
  if (type > REAL)
    internal_error("prunify", UNIFICATION_TYPE_LINE, "unification type");
  return true;
}

// Two walked non-variables that are not both lists.
static inline bool same_constant(NODEPTR n1, NODEPTR n2) {
  uint16_t type = n1->type;
  if (types_differ(type, n2->type)) return false;
  // Most constants met are atoms: they are told before the other types.
  if (type == ATOM) return n1->value.atom == n2->value.atom;
  switch (type) {
    case INT:
      return n1->value.integer == n2->value.integer;
    case STRING:
      return strcmp(n1->value.string, n2->value.string) == 0;
    case REAL:
      return *n1->value.real == *n2->value.real;
    case CLAUSE:
      return n1->value.clause == n2->value.clause;
    default:
      internal_error("prunify", UNIFICATION_TYPE_LINE, "unification type");
  }
}

// What two walked molecules come to without looking inside a list.
enum walked_result : int {
  WALKED_FAIL = false,    // they cannot unify
  WALKED_MATCH = true,    // they unify: a variable bound, two constants equal,
                          // or one list read in one environment against itself,
                          // which binds nothing and, cyclic, would otherwise be
                          // walked to the step bound
  WALKED_TRAIL_FULL = 2,  // within a head: the binding found the trail full
  WALKED_LISTS,           // two lists to walk along
};

// Two walked molecules that are not two lists come to what a head walk
// does, by the same numbers.
static_assert(int{WALKED_FAIL} == HEAD_FAIL &&
              int{WALKED_MATCH} == HEAD_MATCH &&
              int{WALKED_TRAIL_FULL} == HEAD_TRAIL_FULL);

template <bool IN_HEAD>
static inline walked_result unify_walked(subst_cell* c1, NODEPTR n1,
                                         subst_cell* e1, subst_cell* c2,
                                         NODEPTR n2, subst_cell* e2) {
  if (c1 || c2)
    return bind_either<IN_HEAD>(c1, n1, e1, c2, n2, e2) ? WALKED_MATCH
                                                        : WALKED_TRAIL_FULL;
  if (n1->type != PAIR || n2->type != PAIR)
    return static_cast<walked_result>(same_constant(n1, n2));
  if (n1 == n2 && e1 == e2) return WALKED_MATCH;
  return WALKED_LISTS;
}

// What walking along two lists comes to.
enum list_walk : int {
  LISTS_DONE,        // every element and the final tails unify
  LISTS_CONTINUE,    // two elements are lists: go on with the molecules
  LISTS_FAIL,        // two elements or the final tails cannot unify
  LISTS_TRAIL_FULL,  // within a head: the trail is full
};

// The cells walked before the cycle test starts: shorter lists end before
// it would find anything.
constexpr uint32_t CYCLE_TEST_FROM = 64;

// Walks along the lists (n1, e1) and (n2, e2), element by element, until
// they end, fail, or two elements are lists themselves: then the tails
// are pushed on Pending and (n1, e1), (n2, e2) become those elements, or,
// when the two are one list read in one environment, the tails. Two
// lists whose tails come back to a pair of cells already met (Brent's test
// against a mark moved after 1, 2, 4, ... cells, once CYCLE_TEST_FROM
// cells have been walked in the whole unification) are cyclic and could
// only run to the step bound: they fail at once.
template <bool IN_HEAD>
static inline list_walk unify_along(NODEPTR& n1, subst_cell*& e1, NODEPTR& n2,
                                    subst_cell*& e2, uint32_t& steps,
                                    int& waiting) {
  molecule mark1 = {n1, e1};
  molecule mark2 = {n2, e2};
  uint32_t mark_span = 1;
  uint32_t since_mark = 0;
  for (;;) {
    if (++steps > MAX_UNIFY_STEPS) return LISTS_FAIL;
    pair* p1 = n1->value.list;
    pair* p2 = n2->value.list;
    NODEPTR h1 = &p1->head;
    NODEPTR h2 = &p2->head;
    // Most elements are atoms, or variables of which one is unbound.
    if (h1->type == ATOM && h2->type == ATOM) {
      if (h1->value.atom != h2->value.atom) return LISTS_FAIL;
    } else {
      subst_cell* he1 = e1;
      subst_cell* he2 = e2;
      subst_cell* c1 = walk(h1, he1);
      subst_cell* c2 = walk(h2, he2);
      if (!c1 && !c2 && h1->type == PAIR && h2->type == PAIR) {
        // Two lists: the heads first, the tails waiting (however deep, even
        // for one list read in one environment, which binds nothing and
        // hands on the tails at once).
        if (waiting >= MAX_TERM_DEPTH) return LISTS_FAIL;
        if (h1 == h2 && he1 == he2) {
          n1 = &p1->tail;
          n2 = &p2->tail;
          return LISTS_CONTINUE;
        }
        Pending[waiting++] = {&p1->tail, e1, &p2->tail, e2};
        n1 = h1;
        e1 = he1;
        n2 = h2;
        e2 = he2;
        return LISTS_CONTINUE;
      } else if (walked_result r =
                     unify_walked<IN_HEAD>(c1, h1, he1, c2, h2, he2);
                 r != WALKED_MATCH) {
        // Not both lists: never WALKED_LISTS here.
        return r == WALKED_TRAIL_FULL ? LISTS_TRAIL_FULL : LISTS_FAIL;
      }
    }
    n1 = &p1->tail;
    n2 = &p2->tail;
    subst_cell* c1 = walk(n1, e1);
    subst_cell* c2 = walk(n2, e2);
    if (c1 || c2 || n1->type != PAIR || n2->type != PAIR) {
      switch (unify_walked<IN_HEAD>(c1, n1, e1, c2, n2, e2)) {
        case WALKED_FAIL:
          return LISTS_FAIL;
        case WALKED_TRAIL_FULL:
          return LISTS_TRAIL_FULL;
        case WALKED_MATCH:
        case WALKED_LISTS:  // not both lists: only for the compiler
          return LISTS_DONE;
      }
    }
    if (steps < CYCLE_TEST_FROM) continue;
    if (n1 == mark1.node && e1 == mark1.env && n2 == mark2.node &&
        e2 == mark2.env)
      return LISTS_FAIL;
    if (++since_mark == mark_span) {
      mark1 = {n1, e1};
      mark2 = {n2, e2};
      mark_span *= 2;
      since_mark = 0;
    }
  }
}

// unify, and within a head (IN_HEAD) HEAD_TRAIL_FULL at a full trail. With
// FROM_LISTS, (n1, e1) and (n2, e2) are two walked lists somewhere along a
// walk, which goes on from there as unify_along walks.
template <bool IN_HEAD, bool FROM_LISTS = false>
static head_result unify_terms(NODEPTR n1, subst_cell* e1, NODEPTR n2,
                               subst_cell* e2) {
  int waiting = 0;
  uint32_t steps = 0;
  if (FROM_LISTS) goto along;
  for (;;) {
    {
      subst_cell* c1 = walk(n1, e1);
      subst_cell* c2 = walk(n2, e2);
      walked_result result = unify_walked<IN_HEAD>(c1, n1, e1, c2, n2, e2);
      if (result == WALKED_MATCH) goto next;
      if (result != WALKED_LISTS) return static_cast<head_result>(result);
    }
  along:
    switch (unify_along<IN_HEAD>(n1, e1, n2, e2, steps, waiting)) {
      case LISTS_CONTINUE:
        continue;
      case LISTS_FAIL:
        return HEAD_FAIL;
      case LISTS_TRAIL_FULL:
        return HEAD_TRAIL_FULL;
      case LISTS_DONE:
        break;
    }
  next:
    if (waiting == 0) return HEAD_MATCH;
    const pending_tails& t = Pending[--waiting];
    n1 = t.n1;
    e1 = t.e1;
    n2 = t.n2;
    e2 = t.e2;
  }
}

// The cells unify_flat walks before it hands the lists to unify_terms.
constexpr int FLAT_CELLS = 64;

// Binds the cell and trails it at top, which has room.
static inline void bind_at(subst_cell**& top, subst_cell* cell, NODEPTR value,
                           subst_cell* env) {
  cell->env = env;
  cell->bound = value;
  *top++ = cell;
}

// bind_either on a trail with room, its top at top.
static inline void bind_either_at(subst_cell**& top, subst_cell* c1, NODEPTR n1,
                                  subst_cell* e1, subst_cell* c2, NODEPTR n2,
                                  subst_cell* e2) {
  if (!c2) return bind_at(top, c1, n2, e2);
  if (!c1) return bind_at(top, c2, n1, e1);
  if (e2 < e1) return bind_at(top, c1, n2, e2);
  if (c1 != c2) bind_at(top, c2, n1, e1);
}

// What unify_flat_cells comes to besides 0 (no match) and 1 (the lists
// unify): two elements it leaves to unify_terms (lists, strings or reals),
// or lists longer than FLAT_CELLS cells, with (p1, e1) and (p2, e2) at the
// list cells reached; or two final tails that walk to constants other than
// atoms, the tails of the cells (p1, e1) and (p2, e2).
constexpr int FLAT_HAND_ON = 3;
constexpr int FLAT_TAILS = 4;

// Two elements of the lists unify_flat walks along, not both atoms: 1
// when they unify, binding a variable as bind_either does or comparing
// two atoms, integers or clause references, 0 when they cannot, or
// FLAT_HAND_ON for two lists, strings or reals. A first element that walks
// to an unbound variable, against a second that is no variable, is bound
// to it at once.
__attribute__((always_inline)) static inline int unify_flat_element(
    subst_cell**& top, NODEPTR h1, subst_cell* he1, NODEPTR h2,
    subst_cell* he2) {
  subst_cell* c1 = walk(h1, he1);
  if (c1 && h2->type != VAR) {
    bind_at(top, c1, h2, he2);
    return 1;
  }
  subst_cell* c2 = walk(h2, he2);
  if (c1) {
    if (!c2 || he2 < he1)
      bind_at(top, c1, h2, he2);
    else if (c1 != c2)
      bind_at(top, c2, h1, he1);
    return 1;
  }
  if (c2) {
    bind_at(top, c2, h1, he1);
    return 1;
  }
  uint16_t type = h1->type;
  if (types_differ(type, h2->type)) return 0;
  if (type == ATOM) return h1->value.atom == h2->value.atom;
  if (type == INT) return h1->value.integer == h2->value.integer;
  if (type == CLAUSE) return h1->value.clause == h2->value.clause;
  return FLAT_HAND_ON;
}

// What unify_flat_cell comes to where the lists go on, with (p1, e1) and
// (p2, e2) moved to their next cells.
constexpr int FLAT_NEXT = 5;

// One cell of the lists unify_flat_cells walks along, (p1, e1) and
// (p2, e2): the elements, then the tails. FLAT_NEXT, or what
// unify_flat_cells returns.
__attribute__((always_inline)) static inline int unify_flat_cell(
    subst_cell**& top, pair*& p1, subst_cell*& e1, pair*& p2, subst_cell*& e2) {
  static_assert(ATOM == 0, "two atoms are told by the types' bits together");
  NODEPTR h1 = &p1->head;
  NODEPTR h2 = &p2->head;
  if ((h1->type | h2->type) == ATOM) {
    if (h1->value.atom != h2->value.atom) return 0;
  } else if (int r = unify_flat_element(top, h1, e1, h2, e2); r != 1) {
    return r;
  }
  if (p1->tail.type == PAIR && p2->tail.type == PAIR) {
    p1 = p1->tail.value.list;
    p2 = p2->tail.value.list;
    return FLAT_NEXT;
  }
  NODEPTR n1 = &p1->tail;
  NODEPTR n2 = &p2->tail;
  // Most often both lists end here, with the empty list.
  if ((n1->type | n2->type) == ATOM) return n1->value.atom == n2->value.atom;
  subst_cell* te1 = e1;
  subst_cell* te2 = e2;
  subst_cell* c1 = walk(n1, te1);
  subst_cell* c2 = walk(n2, te2);
  if (c1 || c2) {
    bind_either_at(top, c1, n1, te1, c2, n2, te2);
    return 1;
  }
  if (n1->type == PAIR && n2->type == PAIR) {
    p1 = n1->value.list;
    e1 = te1;
    p2 = n2->value.list;
    e2 = te2;
    return FLAT_NEXT;
  }
  if ((n1->type | n2->type) == ATOM) return n1->value.atom == n2->value.atom;
  return FLAT_TAILS;
}

// Walks along the lists whose cells are (p1, e1) and (p2, e2) as
// unify_along does, as long as their elements are atoms, integers or
// variables, two cells a round, binding what unify_along binds in the same
// order. The trail has room for a binding of every cell and of the final
// tails. Calls nothing, so that its state stays in registers.
static inline int unify_flat_cells(subst_cell**& top, pair*& p1,
                                   subst_cell*& e1, pair*& p2,
                                   subst_cell*& e2) {
  static_assert(FLAT_CELLS % 2 == 0);
  for (int cells = 0; cells < FLAT_CELLS; cells += 2) {
    if (int r = unify_flat_cell(top, p1, e1, p2, e2); r != FLAT_NEXT) return r;
    if (int r = unify_flat_cell(top, p1, e1, p2, e2); r != FLAT_NEXT) return r;
  }
  return FLAT_HAND_ON;
}

// unify_terms<true> from the list cells (p1, e1) and (p2, e2) somewhere
// along a walk. unify_terms goes on from list nodes: two nodes made here
// stand for the cells, read only to find them.
[[gnu::noinline]] static head_result unify_from_cells(pair* p1, subst_cell* e1,
                                                      pair* p2,
                                                      subst_cell* e2) {
  node cell1 = {PAIR, {.list = p1}};
  node cell2 = {PAIR, {.list = p2}};
  return unify_terms<true, true>(&cell1, e1, &cell2, e2);
}

// The final tails of the list cells (p1, e1) and (p2, e2), walked to two
// constants that are not both atoms.
[[gnu::noinline]] static head_result same_tails(pair* p1, subst_cell* e1,
                                                pair* p2, subst_cell* e2) {
  NODEPTR n1 = &p1->tail;
  NODEPTR n2 = &p2->tail;
  walk(n1, e1);
  walk(n2, e2);
  return head_match(same_constant(n1, n2));
}

// Within a head: a variable met again that is bound to the list (n1, e1),
// against the goal's molecule (x, xe). Where that is a list too and the
// trail has room for a binding of each of FLAT_CELLS cells, the two are
// walked along here by unify_flat_cells, and go on to unify_terms from
// the cells it reaches where it hands them on; anything else goes to
// unify_terms from the start.
static head_result unify_flat(NODEPTR a, subst_cell* fresh, NODEPTR n1,
                              subst_cell* e1, NODEPTR x, subst_cell* xe) {
  NODEPTR n2 = x;
  subst_cell* e2 = xe;
  if (walk(n2, e2) || n2->type != PAIR ||
      static_cast<uintptr_t>(Trail.end - Trail.top) <=
          (FLAT_CELLS + 1) * TRAIL_ENTRY_SIZE * NATIVE_FACTOR)
    return unify_terms<true>(a, fresh, x, xe);
  if (n1 == n2 && e1 == e2) return HEAD_MATCH;  // one list: binds nothing
  subst_cell** top = trail_top();
  pair* p1 = n1->value.list;
  pair* p2 = n2->value.list;
  int result = unify_flat_cells(top, p1, e1, p2, e2);
  Trail.top = reinterpret_cast<char*>(top);
  if (result == FLAT_HAND_ON) return unify_from_cells(p1, e1, p2, e2);
  if (result == FLAT_TAILS) return same_tails(p1, e1, p2, e2);
  return static_cast<head_result>(result);  // 0 or 1
}

int unify(NODEPTR n1, subst_cell* e1, NODEPTR n2, subst_cell* e2) {
  return unify_terms<false>(n1, e1, n2, e2);
}

// Clause heads. A head's variables live in the environment pushed for it
// just now, above every other, so a first occurrence is bound to the goal's
// term as it stands (the goal's side never leads to an unbound cell of that
// environment), and a constant needs only the goal's side walked. The
// argument list and the lists directly inside it are walked here; a
// variable met again goes to unify_again, anything deeper, a string or a
// real to unify_terms.
// Bindings, their direction and their order are those of unify on the two
// argument lists. The trail top stays in a register while the head is
// walked, and is handed back to Trail around each call of unify_terms or
// unify_again.
// Every step returns HEAD_FAIL, HEAD_MATCH (matched so far) or
// HEAD_TRAIL_FULL, which ends the walk at once.
namespace {

struct head_trail {
  subst_cell** top;
  subst_cell** last;  // the last entry that fits
};

inline head_result bind_head(head_trail& t, subst_cell* cell, NODEPTR value,
                             subst_cell* env) {
  cell->env = env;
  cell->bound = value;
  if (t.top > t.last) return HEAD_TRAIL_FULL;
  *t.top++ = cell;
  return HEAD_MATCH;
}

// A head variable a, whose cell is unbound, against the goal's molecule: it
// is bound to the molecule walked. The goal's side reaches an unbound cell
// of the head's own environment only through a goal variable bound to a
// list of this head earlier in the walk, as in (p G G) against
// (p (X | Z) (W | Y)); then, as unify binds two variables of one
// environment, that cell is bound to a, and nothing is bound when it is a's.
inline head_result bind_first(head_trail& t, subst_cell* cell, NODEPTR a,
                              subst_cell* fresh, NODEPTR x, subst_cell* xe) {
  subst_cell* xc = walk(x, xe);
  if (xc && xe == fresh) [[unlikely]]
    return xc == cell ? HEAD_MATCH : bind_head(t, xc, a, fresh);
  return bind_head(t, cell, x, xe);
}

inline head_result unify_out(head_trail& t, NODEPTR a, subst_cell* fresh,
                             NODEPTR x, subst_cell* xe) {
  Trail.top = reinterpret_cast<char*>(t.top);
  head_result result = unify_terms<true>(a, fresh, x, xe);
  t.top = reinterpret_cast<subst_cell**>(Trail.top);
  return result;
}

// A head's variable met again (its cell is bound), against the goal's
// molecule: bound to an atom or an integer, it is compared with the goal's
// side at once, as unify_terms compares two constants; bound to a variable
// that walks to an unbound cell, that cell or the goal's is bound at once,
// as unify_terms binds them; anything else goes to unify_terms. Kept out of
// line, so that the head walk around it stays small; the trail top is
// handed over as for unify_terms.
[[gnu::noinline]] head_result unify_again(NODEPTR a, subst_cell* fresh,
                                          NODEPTR x, subst_cell* xe) {
  subst_cell* cell = var_cell(a, fresh);
  NODEPTR own = cell->bound;
  uint16_t type = own->type;
  if (type == PAIR) return unify_flat(a, fresh, own, cell->env, x, xe);
  if ((type == ATOM || type == INT) && !walk(x, xe)) {
    if (x->type != type) return HEAD_FAIL;
    return head_match(type == ATOM ? own->value.atom == x->value.atom
                                   : own->value.integer == x->value.integer);
  }
  if (type == VAR) {
    // Bound to a variable that is unbound (the goal's, most often): bound
    // as unify_terms binds two walked molecules of which one is unbound.
    NODEPTR n = a;
    subst_cell* e = fresh;
    if (subst_cell* c = walk(n, e)) {
      subst_cell* xc = walk(x, xe);
      return bind_either<true>(c, n, e, xc, x, xe) ? HEAD_MATCH
                                                   : HEAD_TRAIL_FULL;
    }
  }
  return unify_terms<true>(a, fresh, x, xe);
}

// unify_again, with the trail top handed over as for unify_terms.
inline head_result again_out(head_trail& t, NODEPTR a, subst_cell* fresh,
                             NODEPTR x, subst_cell* xe) {
  Trail.top = reinterpret_cast<char*>(t.top);
  head_result result = unify_again(a, fresh, x, xe);
  t.top = reinterpret_cast<subst_cell**>(Trail.top);
  return result;
}

// A skeleton leaf: a variable's first occurrence or an atom or integer; a
// variable met again goes to unify_again, anything else to unify_terms.
inline head_result unify_node(head_trail& t, NODEPTR a, subst_cell* fresh,
                              NODEPTR x, subst_cell* xe) {
  switch (a->type) {
    case VAR: {
      subst_cell* cell = var_cell(a, fresh);
      if (cell->bound) return again_out(t, a, fresh, x, xe);
      return bind_first(t, cell, a, fresh, x, xe);
    }
    case ATOM:
      if (subst_cell* xc = walk(x, xe)) return bind_head(t, xc, a, fresh);
      return head_match(x->type == ATOM && x->value.atom == a->value.atom);
    case INT:
      if (subst_cell* xc = walk(x, xe)) return bind_head(t, xc, a, fresh);
      return head_match(x->type == INT && x->value.integer == a->value.integer);
    default:
      break;
  }
  return unify_out(t, a, fresh, x, xe);
}

// A skeleton list whose elements are leaves or go to unify_terms.
inline head_result unify_inner_list(head_trail& t, NODEPTR a, subst_cell* fresh,
                                    NODEPTR x, subst_cell* xe) {
  for (;;) {
    if (x->type != PAIR) {
      // the goal's variable takes the list
      if (subst_cell* xc = walk(x, xe)) return bind_head(t, xc, a, fresh);
      if (x->type != PAIR) return HEAD_FAIL;
    }
    pair* pa = a->value.list;
    pair* px = x->value.list;
    if (head_result r = unify_node(t, &pa->head, fresh, &px->head, xe);
        r != HEAD_MATCH)
      return r;
    a = &pa->tail;
    x = &px->tail;
    if (a->type != PAIR) return unify_node(t, a, fresh, x, xe);
  }
}

// A head's argument (a) against the goal's, walked or not.
inline head_result unify_arg(head_trail& t, NODEPTR a, subst_cell* fresh,
                             NODEPTR x, subst_cell* xe) {
  return a->type == PAIR ? unify_inner_list(t, a, fresh, x, xe)
                         : unify_node(t, a, fresh, x, xe);
}

// The goal's list and first argument come walked.
head_result unify_args(head_trail& t, NODEPTR args, subst_cell* fresh,
                       const goal_args& goal) {
  NODEPTR g = goal.list;
  subst_cell* ge = goal.env;
  if (args->type != PAIR) return unify_node(t, args, fresh, g, ge);
  if (g->type != PAIR) return unify_out(t, args, fresh, g, ge);
  if (head_result r = unify_arg(t, &args->value.list->head, fresh, goal.first,
                                goal.first_env);
      r != HEAD_MATCH)
    return r;
  args = &args->value.list->tail;
  g = &g->value.list->tail;
  while (args->type == PAIR) {
    if (g->type != PAIR && (walk(g, ge) || g->type != PAIR))
      return unify_out(t, args, fresh, g, ge);
    pair* pa = args->value.list;
    pair* pg = g->value.list;
    if (head_result r = unify_arg(t, &pa->head, fresh, &pg->head, ge);
        r != HEAD_MATCH)
      return r;
    args = &pa->tail;
    g = &pg->tail;
  }
  // Most often both lists end here, with the empty list.
  if (args->type == ATOM && g->type == ATOM)
    return head_match(args->value.atom == g->value.atom);
  return unify_node(t, args, fresh, g, ge);
}

// A simple head's argument (core/prterm.h, head_is_simple) against the
// goal's, as unify_arg unifies them: a variable met once is bound to the
// goal's argument walked; a list cell (X|Y) takes the goal's list cell
// apart, X as unify_node takes a variable and Y as a variable met once
// (its cell is unbound: it occurs in no list bound before it), or is bound
// to the goal's unbound variable.
inline head_result unify_simple_arg(head_trail& t, NODEPTR a, subst_cell* fresh,
                                    NODEPTR x, subst_cell* xe) {
  if (a->type == VAR) return bind_first(t, var_cell(a, fresh), a, fresh, x, xe);
  if (subst_cell* xc = walk(x, xe)) return bind_head(t, xc, a, fresh);
  if (x->type != PAIR) return HEAD_FAIL;
  pair* pa = a->value.list;
  pair* px = x->value.list;
  subst_cell* cell = var_cell(&pa->head, fresh);
  if (cell->bound) {
    if (head_result r = again_out(t, &pa->head, fresh, &px->head, xe);
        r != HEAD_MATCH)
      return r;
  } else if (head_result r =
                 bind_first(t, cell, &pa->head, fresh, &px->head, xe);
             r != HEAD_MATCH) {
    return r;
  }
  return bind_first(t, var_cell(&pa->tail, fresh), &pa->tail, fresh, &px->tail,
                    xe);
}

// unify_args for a simple head, or with PLAIN for a plain one (every
// argument a variable met once), with the same bindings in the same order;
// a goal's list that ends early, or not with an atom, goes on as there.
template <bool PLAIN>
head_result unify_simple_args(head_trail& t, NODEPTR args, subst_cell* fresh,
                              const goal_args& goal) {
  auto unify_one = [&t, fresh](NODEPTR a, NODEPTR x, subst_cell* xe) {
    return PLAIN ? bind_first(t, var_cell(a, fresh), a, fresh, x, xe)
                 : unify_simple_arg(t, a, fresh, x, xe);
  };
  NODEPTR g = goal.list;
  subst_cell* ge = goal.env;
  if (g->type != PAIR) return unify_out(t, args, fresh, g, ge);
  pair* pa = args->value.list;
  if (head_result r = unify_one(&pa->head, goal.first, goal.first_env);
      r != HEAD_MATCH)
    return r;
  args = &pa->tail;
  g = &g->value.list->tail;
  while (args->type == PAIR) {
    if (g->type != PAIR && (walk(g, ge) || g->type != PAIR))
      return unify_out(t, args, fresh, g, ge);
    pa = args->value.list;
    pair* pg = g->value.list;
    if (head_result r = unify_one(&pa->head, &pg->head, ge); r != HEAD_MATCH)
      return r;
    args = &pa->tail;
    g = &pg->tail;
  }
  // The head's list ends with an atom, the empty list most often.
  if (subst_cell* gc = walk(g, ge)) return bind_head(t, gc, args, fresh);
  return head_match(g->type == ATOM && g->value.atom == args->value.atom);
}

}  // namespace

// Runs a head walk with the trail top in a register, handed back after.
template <head_result (*WALK)(head_trail&, NODEPTR, subst_cell*,
                              const goal_args&)>
static inline head_result walk_head(NODEPTR args, subst_cell* fresh,
                                    const goal_args& goal) {
  head_trail t;
  t.top = trail_top();
  t.last = reinterpret_cast<subst_cell**>(Trail.end -
                                          TRAIL_ENTRY_SIZE * NATIVE_FACTOR);
  head_result result = WALK(t, args, fresh, goal);
  Trail.top = reinterpret_cast<char*>(t.top);
  return result;
}

head_result unify_head(NODEPTR args, subst_cell* fresh, const goal_args& goal) {
  return walk_head<unify_args>(args, fresh, goal);
}

head_result unify_simple_head(NODEPTR args, subst_cell* fresh,
                              const goal_args& goal) {
  return walk_head<unify_simple_args<false>>(args, fresh, goal);
}

head_result unify_plain_head(NODEPTR args, subst_cell* fresh,
                             const goal_args& goal) {
  return walk_head<unify_simple_args<true>>(args, fresh, goal);
}
