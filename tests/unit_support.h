// unit_support: what the unit tests share. tests/unit_main.cpp sets the
// whole system up once, as start-up does, in a scratch directory of its own
// (holding only a default "quarvel.inf"), before any test runs.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/prterm.h"
#include "host/prconsole.h"

// Makes a stream over the text the current input (the stream stays open
// until the next call); the console's stream when `as_console` is set, so
// that reports take the console's form.
void input_text(const std::string& text, bool as_console = false);
// Puts CurrentInput back on the console's own standard input.
void restore_console_input();
// read_clause of the text in the zone `kind` selects.
NODEPTR read_text(const std::string& text, int kind);

// What `run` writes through print_output (CurrentOutput is a memory stream
// meanwhile).
template <typename F>
std::string output_of(F run) {
  char* text = nullptr;
  size_t size = 0;
  FILE* saved = CurrentOutput;
  CurrentOutput = open_memstream(&text, &size);
  run();
  fclose(CurrentOutput);
  CurrentOutput = saved;
  std::string result(text, size);
  free(text);
  return result;
}

// What `run` writes to standard output (messages, the console).
template <typename F>
std::string console_of(F run) {
  flush_console();
  testing::internal::CaptureStdout();
  run();
  flush_console();
  return testing::internal::GetCapturedStdout();
}

// Empties the engine's stacks before and after a test; clear() empties
// them between the rows of a table too.
struct empty_stacks {
  empty_stacks();
  ~empty_stacks();
  void clear() const;
};

// A list read from the text onto the control stack, with a fresh
// environment for its variables.
struct instance {
  NODEPTR list;
  subst_cell* env;
  // The node of element i (from 0).
  NODEPTR at(int i) const;
  // The cell of element i, a variable of the list.
  subst_cell* cell(int i) const;
};
instance read_instance(const std::string& text);

// The free figures of zone_space now, indexed by figure.
enum figure {
  HEAP = 0,
  STRINGS = 1,
  CONTROL = 2,
  TRAIL = 3,
  SUBST = 4,
  TEMP = 5
};
struct space_figures {
  uint16_t free[6];
};
space_figures space_now();
