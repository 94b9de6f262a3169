// The interpreter's entry: everything happens in run_program, but for the
// options that stand first on the command line: --check and --lsp (the
// checker and the language server), --help and --version.
#include <cstdio>
#include <cstring>

#include "checker/prcheck.h"
#include "checker/prlsp.h"
#include "host/prstart.h"

// Adjacent literals join into one string, so only a written \n breaks a line: the history file's
// name continues the line before it. The options named here must match the comparisons in main.
static const char Usage[] =
    "Usage: quarvel [file ...]\n"
    "       quarvel --check file ...\n"
    "       quarvel --lsp\n"
    "       quarvel --help | --version\n"
    "Reads the clauses of each file, then answers the queries typed at the ?-\n"
    "prompt; (quit) ends the session. At a terminal a line is edited with the\n"
    "arrow keys, Up and Down recall earlier queries (kept in "
    "~/.quarvel_history),\n"
    "Tab completes a name and Ctrl-C abandons the line or the running query.\n"
    "  --check    report the problems of each file (and of the files it\n"
    "             consults) as FILE:LINE:COLUMN: error|warning: TEXT, without\n"
    "             running it; exit status 1 with errors, 2 for a file that\n"
    "             cannot be read\n"
    "  --lsp      serve editors as a language server on standard input and\n"
    "             output\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "Every other argument is the name of a file.\n";

static int show(const char* text) {
  fputs(text, stdout);
  // The text may sit in stdio's buffer after fputs, so a full disk or closed output may show only
  // at the flush; ferror also catches an earlier failure. Either gives exit status 1.
  return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
}

int main(int argc, char** argv) {
  // An exact count is required: with "--help x" argc is 3, so all arguments go to run_program.
  if (argc == 2 && strcmp(argv[1], "--help") == 0) return show(Usage);
  if (argc == 2 && strcmp(argv[1], "--version") == 0)
    return show("quarvel 2.O\n");
  // For "--check a b" argc is 4, so check_main gets 2 and a pointer to "a"; with no files it gets
  // 0.
  if (argc >= 2 && strcmp(argv[1], "--check") == 0)
    return check_main(argc - 2, argv + 2);
  if (argc == 2 && strcmp(argv[1], "--lsp") == 0) return lsp_main();
  run_program(argc, argv);
}
