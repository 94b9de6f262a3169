// prterm: the records every term is made of, and the codes the modules share.
//
// Records are plain structs laid out so that each one fits, at its native
// size, into NATIVE_FACTOR times the bytes the zones charge for it: the
// charges are the sizes records have with 4-byte references, so the factor
// is 1 where pointers are 4 bytes and 2 where they are 8. A node is charged
// 8 bytes and occupies 8 or 16, a pair 16 and 16 or 32, a choice frame 28
// and 28 or 56 (pralloc.h checks every record). Native references are
// ordinary pointers; zone accounting never looks at them.
#pragma once
#include <cstddef>
#include <cstdint>

// Node type tags. TypeNames (host/prerror.cpp) follows this order.
enum node_type : uint16_t {
  ATOM = 0,
  VAR = 1,
  STRING = 2,
  INT = 3,
  PAIR = 4,
  CLAUSE = 5,
  REAL = 6,
};
constexpr int NODE_TYPE_COUNT = 7;

// Zone kinds passed to the allocators.
enum zone_kind : int16_t {
  HEAP_ZONE = 1,
  CONTROL_ZONE = 2,
  TEMP_ZONE = 3,
  STRING_ZONE = 4,
};

// What a builtin routine returns to the engine.
enum builtin_result : int16_t {
  BUILTIN_FAIL = 0,
  BUILTIN_SUCCESS = 1,
  BUILTIN_ABORT = 2,
  BUILTIN_QUIT = 3,
  BUILTIN_ERROR = 4,
  BUILTIN_ND_SUCCESS = 5,
};

struct atom_entry;
struct pair;
struct clause_record;
struct node;
struct subst_cell;
typedef node* NODEPTR;
typedef int16_t (*builtin_routine)();

static_assert(sizeof(void*) == 4 || sizeof(void*) == 8,
              "references are 4 or 8 bytes");
constexpr int NATIVE_FACTOR = sizeof(void*) / 4;  // native bytes per charged

// The cell of every term.
struct node {
  uint16_t type;
  union {
    atom_entry* atom;
    uint32_t offset;  // VAR: see offset_of_var
    char* string;
    int32_t integer;
    pair* list;
    clause_record* clause;
    double* real;
  } value;
};

struct pair {
  node head;
  node tail;
};

struct atom_entry {
  char* name;
  atom_entry* next;  // next entry of the same hash bucket
  union {
    clause_record* clauses;   // user atom: first clause, or null
    builtin_routine routine;  // builtin atom
  } definition;
  bool listed;  // has an entry in PredicateList
  // User atom: how many clauses at the start of the chain a goal whose
  // first argument is a list cell passes over untried (database/prindex.h).
  uint8_t list_skip;
  // Builtin atom: which of the builtins the untraced loop runs inline it
  // is (an inline_op of engine/prlush.cpp), or 0.
  uint8_t inline_op;
  // User atom: what its chain's index holds (database/prindex.h).
  uint8_t index_flags;
};

struct clause_record {
  clause_record* next;
  NODEPTR head;  // PAIR node: (predicate arg1 arg2 ...)
  NODEPTR body;  // goal list, or the empty list for a fact
  // Kept by set_clause_head for the resolution loop: the head's argument
  // list, and the type of its first argument (VAR when it has none; or
  // one of the codes ATOM_LIST and KEYED_VAR below), and whether the head
  // is simple (see head_is_simple). A head's nodes never change type, so
  // these stay true.
  NODEPTR args;
  uint16_t env_size;        // charged bytes: variables * CELL_SIZE
  uint8_t is_temp : 1;      // 1 when made in the temp zone: a temp_clause
  uint8_t simple_head : 1;  // a permanent clause, head_is_simple
  uint8_t plain_head : 1;   // simple, with variables for arguments
  // In a chain whose candidates the untraced loop finds through its index
  // (database/prindex.h).
  uint8_t in_index : 1;
  uint8_t first_type;
};

// A clause of the temp zone, with the temp generation it belongs to.
struct temp_clause {
  clause_record clause;
  uint32_t generation;
};

// Two codes of first_type besides the node types, which the resolution loop
// uses to pass over clauses that cannot match a goal. ATOM_LIST: the first
// argument is a list opening with an atom, such as (plus U V), which a goal
// whose first argument opens with another atom cannot match. KEYED_VAR: a
// permanent clause whose first argument is a variable and whose second is
// an atom, an integer or a list opening with an atom (the second key),
// which a goal whose second argument is another constant or of another
// kind cannot match. Temporary clauses have no second key.
constexpr uint8_t ATOM_LIST = 8;
constexpr uint8_t KEYED_VAR = 9;

struct predicate_entry {
  atom_entry* atom;
  predicate_entry* next;
};

struct subst_cell {
  subst_cell* env;  // environment of the bound value
  NODEPTR bound;    // null while unbound
};

// A variable node holds the byte offset of its cell in an environment, the
// variable's number times the native size of a cell (charged 8 bytes), so
// that finding the cell is one addition. Only the bits of VAR_OFFSET_MASK
// count: any node read as a variable designates one of the first 8192 cells
// of its environment.
constexpr uint32_t NATIVE_CELL = sizeof(subst_cell);
constexpr uint32_t VAR_OFFSET_MASK = 0x1FFF * NATIVE_CELL;
constexpr uint32_t offset_of_var(int number) {
  return static_cast<uint32_t>(number) * NATIVE_CELL;
}
inline int var_number(const node* var) {
  return static_cast<int>((var->value.offset & VAR_OFFSET_MASK) / NATIVE_CELL);
}

// True when the head's arguments are all either a variable met once or a
// list cell (X|Y) of a variable X and a variable Y met once, and their list
// ends with an atom: (loop I N S0 S), (app (H|T) L (H|R)). Only variables
// numbered below 64 count.
inline bool head_is_simple(const node* args) {
  uint64_t seen = 0;
  auto first_sight = [&seen](const node& var) {
    if (var.type != VAR) return false;
    int number = var_number(&var);
    if (number >= 64 || (seen >> number & 1)) return false;
    seen |= uint64_t{1} << number;
    return true;
  };
  for (; args->type == PAIR; args = &args->value.list->tail) {
    const node& arg = args->value.list->head;
    if (arg.type == PAIR) {
      const node& element = arg.value.list->head;
      if (element.type != VAR) return false;
      int number = var_number(&element);
      if (number < 64) seen |= uint64_t{1} << number;
      if (!first_sight(arg.value.list->tail)) return false;
    } else if (!first_sight(arg)) {
      return false;
    }
  }
  return args->type == ATOM;
}

// True when a clause's first argument (first_type) is a constant.
inline bool first_is_constant(uint8_t first_type) {
  return first_type != VAR && first_type != PAIR && first_type != ATOM_LIST &&
         first_type != KEYED_VAR;
}

// Sets the clause's head with the fields derived from it.
inline void set_clause_head(clause_record* c, NODEPTR head) {
  c->head = head;
  c->args = head;
  c->first_type = VAR;
  c->simple_head = 0;
  c->plain_head = 0;
  if (head->type != PAIR) return;
  c->args = &head->value.list->tail;
  if (!c->is_temp && c->args->type == PAIR && head_is_simple(c->args)) {
    c->simple_head = 1;
    c->plain_head = 1;
    for (const node* a = c->args; a->type == PAIR; a = &a->value.list->tail)
      if (a->value.list->head.type != VAR) c->plain_head = 0;
  }
  if (c->args->type == PAIR)
    c->first_type = static_cast<uint8_t>(c->args->value.list->head.type);
  if (c->first_type == PAIR &&
      c->args->value.list->head.value.list->head.type == ATOM)
    c->first_type = ATOM_LIST;
  if (c->first_type != VAR || c->is_temp || c->args->type != PAIR) return;
  const node& rest = c->args->value.list->tail;
  if (rest.type != PAIR) return;
  const node& second = rest.value.list->head;
  if (second.type == ATOM || second.type == INT ||
      (second.type == PAIR && second.value.list->head.type == ATOM))
    c->first_type = KEYED_VAR;
}

// The integer builtins' arithmetic, one for their routines and for the
// resolution loop's inline forms of them alike: sums, differences and
// products wrap modulo 2^32 (done on unsigned values, where wrapping is
// defined, and read back as signed); comparisons are signed.
enum int_operation : uint8_t {
  INT_PLUS,
  INT_MINUS,
  INT_TIMES,
};
constexpr int32_t int_arith(int_operation op, int32_t a, int32_t b) {
  uint32_t x = static_cast<uint32_t>(a);
  uint32_t y = static_cast<uint32_t>(b);
  uint32_t bits = op == INT_PLUS ? x + y : op == INT_MINUS ? x - y : x * y;
  return static_cast<int32_t>(bits);
}
constexpr bool int_less(int32_t a, int32_t b) {
  return a < b;
}
constexpr bool int_less_or_equal(int32_t a, int32_t b) {
  return a <= b;
}
static_assert(int_arith(INT_PLUS, 2147483647, 1) == -2147483647 - 1);
static_assert(int_arith(INT_TIMES, 65536, 65536) == 0);

// A molecule is a node read in an environment.
struct molecule {
  NODEPTR node;
  subst_cell* env;
};

// Frame kinds of the control stack.
enum frame_type : uint16_t {
  DETERMINISTIC = 0,
  ND_CLAUSE = 1,
  ND_BUILTIN = 2,
};

// One frame per successful call. A DETERMINISTIC frame has only the fields up
// to frame_type; the rest exist in choice frames alone.
struct control_frame {
  control_frame* parent;
  NODEPTR goal_list;
  subst_cell* env;
  uint16_t frame_type;
  union {
    clause_record* clause;
    NODEPTR next_nodeptr;
  } alternative;
  control_frame* previous_back;
  subst_cell** trail_mark;
};
