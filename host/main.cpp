// The interpreter's entry: everything happens in run_program, but for the
// two options that stand alone on the command line.
#include <cstdio>
#include <cstring>

#include "host/prstart.h"

static const char Usage[] =
    "Usage: quarvel [file ...]\n"
    "       quarvel --help | --version\n"
    "Reads the clauses of each file, then answers the queries typed at the ?-\n"
    "prompt; (quit) ends the session. At a terminal a line is edited with the\n"
    "arrow keys, Up and Down recall earlier queries (kept in "
    "~/.quarvel_history),\n"
    "Tab completes a name and Ctrl-C abandons the line or the running query.\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "Every other argument is the name of a file.\n";

// Returns the process's exit status. Output to a pipe or file may sit in stdio's buffer, so the
// flush comes before the verdict: a full disk then gives 1 instead of passing unnoticed.
static int show(const char* text) {
  fputs(text, stdout);
  return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
}

int main(int argc, char** argv) {
  // argc counts the program name, so 2 means a single argument; "quarvel --help x" has argc 3 and
  // goes whole to run_program.
  if (argc == 2 && strcmp(argv[1], "--help") == 0) return show(Usage);
  if (argc == 2 && strcmp(argv[1], "--version") == 0)
    return show("quarvel 2.O\n");
  // The session ends the process itself, with its own exit status, so nothing placed after this
  // call would run.
  run_program(argc, argv);
}
