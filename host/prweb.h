// prweb: the hooks through which the WebAssembly build talks to the page
// that runs it. Natively each hook is an empty inline function.
//
// The build (CMakePresets.json, preset "wasm") makes quarvel.js and
// quarvel.wasm. quarvel.js defines createQuarvel(options), which returns a
// Promise of the module; the page runs it in a Web Worker. The options:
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
//   onInputMode(mode)
//                  called right before each stdin() call that reads the
//                  console: mode 0, a line (the query at "?-", the answer
//                  to "More ?" and to "Stack dump?(y/n)", the Return after
//                  "Press Return", a term read from the console), to be
//                  handed over whole with its "\n" once the person ends it;
//                  mode 1, one key (the tracer's command key), handed over
//                  at once. The same mode may be told many times in a row.
//   onExit(status) the exit status when the interpreter ends (quit, end of
//                  input, an error that ends it).
// The module exports FS (the page's files: FS.writeFile before the run,
// FS.readFile and FS.readdir after it; the working directory is
// /home/web_user), callMain, and the rest of the usual runtime.
#pragma once

// Console input modes told to the page.
constexpr int WEB_LINE_INPUT = 0;
constexpr int WEB_KEY_INPUT = 1;

#ifdef __EMSCRIPTEN__
// Start-up: standard input unbuffered, and a terminal when the page says so.
void web_start();
// The next read of the console is a single key.
void web_key_next();
// Called before every read of a stream; `console_wait` is true when it is
// about to read a byte of standard input. Tells the page the mode (a line
// unless web_key_next came just before) and forgets the key mode.
void web_before_read(bool console_wait);
#else
inline void web_start() {}
inline void web_key_next() {}
inline void web_before_read(bool) {}
#endif
