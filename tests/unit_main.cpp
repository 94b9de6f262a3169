// The unit tests' entry: sets the system up once, as start-up does, then
// runs every test. Start-up reads "quarvel.inf" from the working directory,
// so it runs in a scratch directory holding the default configuration (no
// message is printed, and no file of the caller's is read).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/pralloc.h"
#include "engine/prlush.h"
#include "engine/prunify.h"
#include "host/prstart.h"
#include "reader/prparse.h"
#include "tests/unit_support.h"

static pr_stream TextStream;

void input_text(const std::string& text, bool as_console) {
  static std::string held;
  pr_stream* s = as_console ? &ConsoleInput : &TextStream;
  if (s->file && s->file != stdin) fclose(s->file);
  held = text;
  s->file = fmemopen(held.data(), held.size(), "r");
  s->backs = 0;
  s->ended = false;
  s->last_given = false;
  CurrentInput = s;
}

void restore_console_input() {
  if (ConsoleInput.file && ConsoleInput.file != stdin)
    fclose(ConsoleInput.file);
  ConsoleInput.file = stdin;
  ConsoleInput.backs = 0;
  ConsoleInput.ended = false;
  CurrentInput = &ConsoleInput;
}

NODEPTR read_text(const std::string& text, int kind) {
  input_text(text);
  NODEPTR term = read_clause(kind);
  restore_console_input();
  return term;
}

space_figures space_now() {
  space_figures s;
  zone_space(s.free);
  return s;
}

int main(int argc, char** argv) {
  char scratch[] = "/tmp/quarvel-unit-XXXXXX";
  if (!mkdtemp(scratch) || chdir(scratch) != 0) return 1;
  FILE* inf = fopen("quarvel.inf", "w");
  if (!inf) return 1;
  fputs("32000 32000 32000 32000 32000 32000 1000 1000\n", inf);
  fclose(inf);
  init_system();
  testing::InitGoogleTest(&argc, argv);
  int status = RUN_ALL_TESTS();
  remove("quarvel.inf");
  if (chdir("/") == 0) rmdir(scratch);
  return status;
}

empty_stacks::empty_stacks() {
  reset_stacks();
}

empty_stacks::~empty_stacks() {
  reset_stacks();
}

void empty_stacks::clear() const {
  reset_stacks();
}

NODEPTR instance::at(int i) const {
  NODEPTR n = list;
  for (; i > 0; --i)
    n = &n->value.list->tail;
  return &n->value.list->head;
}

subst_cell* instance::cell(int i) const {
  return var_cell(at(i), env);
}

instance read_instance(const std::string& text) {
  NODEPTR n = read_text(text, CONTROL_ZONE);
  EXPECT_NE(n, nullptr) << text;
  return {n, subst_alloc(static_cast<uint16_t>(VarCount * CELL_SIZE))};
}
