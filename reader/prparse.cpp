// prparse: lists, atoms, numbers, strings and the variable table.
#include "reader/prparse.h"

#include <cstdlib>
#include <cstring>

#include "core/pralloc.h"
#include "core/pratom.h"
#include "host/prconsole.h"
#include "host/prsignal.h"
#include "reader/prscan.h"

const char* VarNames[MAX_CLAUSE_VARS];
int16_t VarCount;
const char* QueryVarNames[MAX_CLAUSE_VARS];
int16_t LookaheadToken;
int32_t TermLine;

static char VarNameText[VAR_NAME_TEXT_SIZE];
static int VarNameUsed;

void reset_var_table() {
  VarCount = 0;
  VarNameUsed = 0;
}

static const char* store_var_name(const char* name) {
  int n = static_cast<int>(strlen(name)) + 1;
  if (n >= VAR_NAME_TEXT_SIZE - VarNameUsed) {
    parse_error("the total length of the variable names is too long");
    return nullptr;
  }
  char* copy = VarNameText + VarNameUsed;
  memcpy(copy, name, static_cast<size_t>(n));
  VarNameUsed += n;
  return copy;
}

static int16_t add_variable(const char* name) {
  if (VarCount >= MAX_CLAUSE_VARS) {
    parse_error("too many vars");
    return -1;
  }
  const char* copy = store_var_name(name);
  if (!copy) return -1;
  VarNames[VarCount] = copy;
  return static_cast<int16_t>(VarCount++ * CELL_SIZE);
}

int16_t lookup_variable(const char* name) {
  if (strcmp(name, "_") != 0)
    for (int i = 0; i < VarCount; ++i)
      if (strcmp(VarNames[i], name) == 0)
        return static_cast<int16_t>(i * CELL_SIZE);
  return add_variable(name);
}

void copy_query_var_names() {
  for (int i = 0; i < VarCount; ++i)
    QueryVarNames[i] = copy_text(VarNames[i], CONTROL_ZONE);
}

const char* var_name_at(int16_t i) {
  return i >= 0 && i < VarCount ? VarNames[i] : nullptr;
}

// The "%ld" reading of an integer text: optional sign, then digits. Texts
// beyond 32 bits keep their low 32 bits, as the integer builtins wrap.
static bool convert_integer(const char* text, int32_t* value) {
  const char* p = text;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (*p < '0' || *p > '9') return false;
  uint64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
  uint32_t low = static_cast<uint32_t>(negative ? 0 - magnitude : magnitude);
  *value = static_cast<int32_t>(low);
  return true;
}

static void set_node(NODEPTR target, uint16_t type) {
  target->type = type;
}

// Reads past the rest of a term nested too deeply, up to the ")" that
// closes its outermost list (`open` lists are open) or the end of input,
// so that its rest is not read as further terms.
static void skip_open_lists(int open) {
  while (open > 0) {
    int16_t t = next_token();
    if (t == TOKEN_END) return;
    if (t == '(') ++open;
    if (t == ')') --open;
  }
}

// A term refused for its depth gives back the pairs it took: they are
// referenced from nowhere else, and deep text must not fill the heap.
// Permanent pairs go to the heap, which holds nothing else, and a term's
// pairs on the control stack lie above everything older; temp pairs cannot
// be given back.
static char* pair_zone_top(int kind) {
  if (kind == HEAP_ZONE) return Heap.top;
  return kind == CONTROL_ZONE ? ControlStack.top : nullptr;
}

static void give_back_pairs(int kind, char* mark) {
  if (kind == HEAP_ZONE) Heap.top = mark;
  if (kind == CONTROL_ZONE) ControlStack.top = mark;
}

// A term that is not a list, from its token t.
static bool parse_leaf(int16_t t, int kind, NODEPTR target) {
  switch (t) {
    case TOKEN_INTEGER:
      if (!convert_integer(TokenBuffer, &target->value.integer)) {
        parse_error("bad integer");
        return false;
      }
      set_node(target, INT);
      return true;
    case TOKEN_REAL: {
      double* real = alloc_real(kind);
      *real = strtod(TokenBuffer, nullptr);
      target->value.real = real;
      set_node(target, REAL);
      return true;
    }
    case TOKEN_NAME:
      target->value.atom = intern_atom(TokenBuffer);
      set_node(target, ATOM);
      return true;
    case TOKEN_VARIABLE: {
      int16_t offset = lookup_variable(TokenBuffer);
      if (offset < 0) return false;
      target->value.offset = offset_of_var(offset / CELL_SIZE);
      set_node(target, VAR);
      return true;
    }
    case TOKEN_STRING:
      target->value.string = copy_text(TokenBuffer, kind);
      set_node(target, STRING);
      return true;
    case TOKEN_END:
      parse_error("EOF in expression");
      return false;
    default:
      parse_error("unexpected symbol");
      return false;
  }
}

static void set_nil(NODEPTR target) {
  target->value.atom = NilAtom;
  set_node(target, ATOM);
}

// A list being read: where it goes once closed, its first pair, and the
// pair whose head (or, after "|", whose tail) is being read.
struct open_text_list {
  NODEPTR target;
  pair* first;
  pair* current;
  bool after_bar;
};
// The lists open around the innermost one, which parse_from keeps in hand:
// fewer than MAX_PARSE_DEPTH.
static open_text_list OpenTexts[MAX_PARSE_DEPTH];

// Reads the term whose first token is t into target, heads before tails,
// over the explicit stack of open lists: the host stack stays flat however
// deep the text. Source text nested deeper than MAX_PARSE_DEPTH is refused:
// the rest of that term is read past, and the pairs it took are given back
// (they are referenced from nowhere else, and deep text must not fill the
// heap).
static bool parse_from(int16_t t, int kind, NODEPTR target) {
  int open = 0;
  char* mark = nullptr;
  open_text_list list = {};
  for (;;) {
    if (t != '(') {
      if (!parse_leaf(t, kind, target)) return false;
    } else if (int16_t first = next_token(); first == ')') {
      set_nil(target);
    } else if (open >= MAX_PARSE_DEPTH) {
      parse_error("too deeply nested");
      // The enclosing lists, this one, and the one `first` may open.
      skip_open_lists(open + 1 + (first == '(' ? 1 : 0));
      give_back_pairs(kind, mark);
      return false;
    } else {
      if (open == 0)
        mark = pair_zone_top(kind);
      else
        OpenTexts[open - 1] = list;
      ++open;
      pair* p = alloc_pair(kind);
      list = {target, p, p, false};
      target = &p->head;
      t = first;
      continue;
    }
    // The term is read: on with the innermost list, closing those it ends.
    for (;;) {
      if (open == 0) return true;
      if (list.after_bar) {
        if (next_token() != ')') {
          parse_error(" ) expected");
          return false;
        }
      } else {
        t = next_token();
        if (t == '|') {
          t = next_token();
          if (t == TOKEN_END) return false;  // silently, as at a term's start
          list.after_bar = true;
          target = &list.current->tail;
          break;
        }
        if (t != ')') {
          pair* next = alloc_pair(kind);
          list.current->tail.value.list = next;
          set_node(&list.current->tail, PAIR);
          list.current = next;
          target = &next->head;
          break;
        }
        set_nil(&list.current->tail);
      }
      list.target->value.list = list.first;
      set_node(list.target, PAIR);
      if (--open > 0) list = OpenTexts[open - 1];
    }
  }
}

bool parse_term(bool use_lookahead, int kind, NODEPTR target) {
  int16_t t = use_lookahead ? LookaheadToken : next_token();
  if (!use_lookahead && t == TOKEN_END) return false;
  TermLine = LineNumber >= 0 ? LineNumber + 1 : 0;
  return parse_from(t, kind, target);
}

NODEPTR read_clause(int kind) {
  reset_var_table();
  NODEPTR root = alloc_node(kind);
  if (!parse_term(false, kind, root)) return nullptr;
  if (root->type != PAIR) {
    show_message("expected a list");
    return nullptr;
  }
  return root;
}

const char* LastParseError;
bool QuietParseErrors;

constexpr size_t SHOWN_TOKEN_LENGTH = 80;

NODEPTR parse_error(const char* message) {
  // A console read that Ctrl-C interrupted is given up, not wrong; a read
  // that failed has been reported ("can't read NAME").
  if (PendingSignal && CurrentInput == &ConsoleInput) return nullptr;
  LastParseError = message;
  if (QuietParseErrors) return nullptr;
  if (CurrentInput->failed) return nullptr;
  if (strlen(TokenBuffer) > SHOWN_TOKEN_LENGTH)
    TokenBuffer[SHOWN_TOKEN_LENGTH] = '\0';
  if (CurrentInput == &ConsoleInput)
    format_text("Parse error: %s %s\n", message, TokenBuffer);
  else
    format_text("Parse error,  line %d: %s %s\n", LineNumber, message,
                TokenBuffer);
  show_message(FormatBuffer);
  return nullptr;
}
