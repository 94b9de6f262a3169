// prcheck: the program checker. Reads source files with the interpreter's
// own scanner and parser, its parse errors made quiet, and reports every
// problem it finds at the place where it began: parse errors, clauses that
// consult would refuse or that would end the session, calls of predicates
// that nothing defines, singleton variables, builtins called with the wrong
// number of arguments, and files whose clauses would not fit their
// folder's zones. Files named by a literal (consult "x") are checked too.
//
// Each file is read in a session of its own, as `quarvel FILE` run in the
// file's folder would read it after its quarvel.ini: zones sized from the
// text (so no text can overflow them), a fresh atom table with the
// builtins registered again, the token buffer the folder's quarvel.inf
// sets. The globals of the reader and the term store a session uses are
// saved before it and put back after, so a check may run in a process that
// also runs the interpreter, between two of its queries (not while one
// runs: the names of the variable table, which var_name reads, are the
// checker's afterwards).
//
// After a parse error reading takes up again at the next line below the
// error (below the line where the list opened, for a list still open at
// the end) whose first character that is not a blank stands no further
// right than the clause that failed began, outside comments: the next
// clause of a file laid out with each clause starting a line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum check_severity : uint8_t {
  CHECK_ERROR = 0,
  CHECK_WARNING = 1,
};

// A source of a run. Offsets are byte offsets into `text`.
struct check_file {
  std::string name;  // as reports show it
  std::string key;   // the canonical path: a file is read once a run
  std::string text;
  std::vector<uint32_t> line_starts;  // offset of each line's first byte
  bool reported;  // its problems are reported (not only context)
  bool read;      // its clauses have been read (definitions recorded)
};

struct check_diagnostic {
  int file;
  uint32_t offset;
  uint32_t length;  // bytes of the token the problem is at (at least 1)
  check_severity severity;
  std::string text;
};

// A clause of a user predicate: where the clause begins, where its
// predicate's name stands, and its head's arguments (-1 for an open list).
struct check_definition {
  std::string name;
  int file;
  uint32_t clause;
  uint32_t offset;
  uint32_t length;
  int args;
};

// A goal that calls a predicate by name; args is -1 for an open argument
// list. Builtin calls are kept too (hover, references).
struct check_call {
  std::string name;
  int file;
  uint32_t offset;
  uint32_t length;
  int args;
};

struct check_run {
  std::vector<check_file> files;
  std::vector<check_diagnostic> diagnostics;
  std::vector<check_definition> definitions;
  std::vector<check_call> calls;
  std::vector<std::string> asserted;  // predicates some goal asserts
  // Texts read in place of the files of those paths (an editor's open
  // documents): name and canonical key as check_key gives it.
  std::vector<check_file> given;
  int errors;
  int warnings;
};

// The canonical form of a path: the real path when the file exists, else
// the absolute path with "." and ".." taken out.
std::string check_key(const std::string& path);

// Adds a file to the run, read from `given` or from disk; its problems are
// reported when `reported`. False when it cannot be read (then it is not
// added). Adding a file that is in the run already only makes it reported.
bool check_add_file(check_run& run, const std::string& path, bool reported);

// Reads every file of the run, and the files their literal consults name
// (added as they are found, reported like the file naming them), then
// reports the calls nothing defines. Diagnostics end sorted by file and
// offset; errors and warnings are counted.
void check_program(check_run& run);

// Line and column of an offset, both counted from 1 (columns in bytes).
void check_position(const check_file& f, uint32_t offset, int* line,
                    int* column);

// "FILE:LINE:COLUMN: error: TEXT" (or "warning"), without a line end.
std::string check_format(const check_run& run, const check_diagnostic& d);

// The fewest and the most arguments of a builtin; false for other names.
bool check_builtin_args(const char* name, int* fewest, int* most);

// quarvel --check FILE...: prints every problem, one a line, to standard
// output. Returns the exit status: 0 without errors (warnings allowed), 1
// with errors, 2 when a named file cannot be read (or none is named).
int check_main(int count, char** paths);

// The entry for a host that has only C calls (the WebAssembly page):
// checks `length` bytes of `text` as the file `name` (consults are read
// from the file system, relative to the name's folder) and writes the
// problems into `out` as check_main prints them, one a line, NUL-ended,
// cut after the last whole line that fits in `out_size` bytes. Returns the
// bytes the whole report takes (without the NUL), so a caller whose buffer
// was too small can call again with a larger one; -1 when the arguments
// are unusable.
extern "C" int quarvel_check_text(const char* name, const char* text,
                                  int length, char* out, int out_size);
