// prweb: the hooks through which the WebAssembly build talks to the page
// that runs it. Natively each hook is an empty inline function.
//
// The build makes quarvel.js and quarvel.wasm in build-wasm/, from Debian's
// emscripten: `cmake --preset wasm && cmake --build --preset wasm` (or
// `emcmake cmake -S . -B build-wasm && cmake --build build-wasm`); `ctest
// --preset wasm` runs the transcripts and the terminal session under node
// (tests/wasm/quarvel.js). quarvel.js defines createQuarvel(options), which
// returns a Promise of the module; the page runs it in a Web Worker (a
// module runs once: a restart is a new worker). The options:
//   arguments      the command line, program files to consult (["x.pl"]);
//                  or noInitialRun: true and module.callMain([...]) later.
//   stdin()        the next byte of standard input (0..255), waiting (for
//                  instance with Atomics.wait) until there is one; null at
//                  the end of input. Standard input is read unbuffered, one
//                  byte a call.
//   stdout(byte), stderr(byte)
//                  every byte written, as soon as it is written: a prompt
//                  has no line end, so bytes must not wait for one.
//   terminal       true when what the person types comes from a terminal:
//                  in one-key mode the interpreter echoes the key itself
//                  (but not Return), as at a terminal with the driver's echo
//                  off. Left out, standard input is a pipe and nothing is
//                  echoed. The page echoes what is typed in line mode.
//   interactive    true when a person types standard input, terminal or
//                  not (the page): an overflow of the control stack, trail
//                  or substitution stack then abandons the query instead of
//                  ending the session, as at a terminal (program/prtop.h).
//   onInputMode(mode)
//                  called before each byte the interpreter asks stdin() for:
//                  mode 0, a line (the query at "?-", the answers to
//                  "More ?" and "Stack dump?(y/n)", the Return after "Press
//                  Return", a term read from the console), to be handed
//                  over, byte by byte, once the person ends it, with "\n"
//                  at its end; mode 1, one key (the tracer's command key),
//                  handed over at once, Return as "\n". The same mode is
//                  told again for every byte of a line.
//   onExit(status) the exit status when the interpreter ends (quit, end of
//                  input, an error that ends it).
//   preRun         [function (module)], where the page puts its files into
//                  module.FS (working directory "/"; IDBFS is among
//                  FS.filesystems for files kept across reloads).
//   interrupt      true when the page hands over Ctrl-C (below): Ctrl-C
//                  then abandons the query and keeps the session.
//   onPort(port, body, cell, upBody, upCell, text, file, line)
//                  the search tree's events: while it is given, the tracer
//                  tells of every port it visits, shown or not, until it
//                  returns 1 (the page wants no more of this query). port
//                  is a web_port below. A call is known through all its
//                  attempts by body, the address of the frame whose clause
//                  body called it, and cell, the address of the list cell
//                  of its goal; upBody and upCell are the pair of the call
//                  that ran that body (0 for the query's own goals). text
//                  is the goal as the port shows it; for WEB_PORT_TRY the
//                  clause whose head is tried (clauses whose first argument
//                  rules them out are passed over), in listing form, with
//                  file and line where it was read ("" and 0 when it was
//                  not read from a file).
//   treeQuery()    asked when a query has been read: true runs it as a
//                  tree, traced with no port shown and no key asked, until
//                  onPort has had enough; the trace settings are then put
//                  back.
// The page's worker (web/src/worker.js) passes arguments, onPort,
// treeQuery, interactive, interrupt, onInputMode, preRun (where it also puts
// reads and writes of its own in place of the standard streams' and watches
// the files) and onExit; node's launcher (tests/wasm/quarvel.js) passes
// arguments, stdin, stdout, stderr, terminal, onInputMode and preRun.
// The module exports FS (FS.writeFile, FS.readFile, FS.readdir, FS.mount,
// FS.syncfs), callMain and wasmMemory, which is shared (a
// SharedArrayBuffer), and these functions:
//   _web_interrupt_flag()    the address of the interrupt flag (a 32-bit
//                  word): storing _web_interrupt_signal() there while the
//                  interpreter runs is Ctrl-C; the resolution loop and the
//                  console's reads look at it where they look for the
//                  signal natively, so it costs nothing more. A read that
//                  waits for the console must then end with EINTR.
//   _web_completion_prefix(), _web_completion_names(), _web_complete()
//                  the names Tab completes (while the interpreter waits).
#pragma once
#include <cstddef>
#include <cstdint>

// Console input modes told to the page.
constexpr int WEB_LINE_INPUT = 0;
constexpr int WEB_KEY_INPUT = 1;

// The ports told to onPort. WEB_PORT_QUERY opens a query (text: its goal
// list). WEB_PORT_CUT comes after the Call of a cut, once for each call
// whose remaining alternatives that cut removes when it exits.
// WEB_PORT_ANSWER is the query's answer, "yes" or "No" (told also once
// onPort has had enough of the query's ports).
enum web_port : int {
  WEB_PORT_QUERY = 0,
  WEB_PORT_CALL = 1,
  WEB_PORT_EXIT = 2,
  WEB_PORT_EXIT_BODY = 3,
  WEB_PORT_FAIL = 4,
  WEB_PORT_REDO = 5,
  WEB_PORT_AGAIN = 6,
  WEB_PORT_TRY = 7,
  WEB_PORT_UNDEFINED = 8,
  WEB_PORT_CUT = 9,
  WEB_PORT_ANSWER = 10,
};

struct web_port_event {
  int port;
  const void* body;  // the call: its body's frame and its goal's list cell
  const void* cell;
  const void* up_body;  // the call that ran that body; null for the query's
  const void* up_cell;
  const char* text;
  const char* file;  // null when not from a file
  int32_t line;
};

#ifdef __EMSCRIPTEN__
// True while onPort is given and wants more ports of this query.
bool web_ports_on();
// True when onPort is given.
bool web_listening();
// Tells onPort (while web_ports_on(), and an answer while
// web_listening()); false when it wants no more of this query.
bool web_port(const web_port_event& event);
// A query begins: onPort, when given, is told ports again.
void web_query_begins();
// True when the query just read is to run as a tree (treeQuery).
bool web_tree_query();
// Start-up: standard input unbuffered, and a terminal when the page says so.
void web_start();
// The next read of the console is a single key.
void web_key_next();
// True when the page said a person types standard input (interactive).
bool web_interactive();
// Called before a stream is read; `console_wait` is true when the console
// is about to be asked for a byte. Then tells the page the mode (a line
// unless web_key_next came just before); either way forgets the key mode.
void web_before_read(bool console_wait);
#else
constexpr bool web_ports_on() {
  return false;
}
constexpr bool web_listening() {
  return false;
}
inline bool web_port(const web_port_event&) {
  return false;
}
inline void web_query_begins() {}
constexpr bool web_tree_query() {
  return false;
}
inline void web_start() {}
inline void web_key_next() {}
inline bool web_interactive() {
  return false;
}
inline void web_before_read(bool) {}
#endif

// The bytes one read of standard input may ask for: the page hands over one
// byte a call, so there a read asks for one.
inline size_t web_read_size(size_t wanted) {
#ifdef __EMSCRIPTEN__
  return wanted > 0 ? 1 : 0;
#else
  return wanted;
#endif
}
