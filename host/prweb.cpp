// prweb: the WebAssembly build's side of the page's interface (prweb.h).
#include "host/prweb.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/pratom.h"
#include "host/prsignal.h"

// A standard input the page calls a terminal answers isatty, tcgetattr and
// tcsetattr as a terminal does (the last two change nothing here): the
// runtime asks only whether the stream carries a terminal record.
EM_JS(void, web_mark_terminal, (), {
  if (!Module["terminal"]) return;
  var stream = FS.getStream(0);
  if (stream && !stream.tty) stream.tty = {ops : {}};
});

// /dev/full, as on the native systems: reads give zero bytes, and every
// write fails, so the interpreter's write-error handling works the same.
EM_JS(void, web_make_devices, (), {
  if (FS.analyzePath("/dev/full").exists) return;
  FS.createDevice(
      "/dev", "full", function() { return 0; },
      function(c) { throw new FS.ErrnoError(28); });
});

EM_JS(void, web_tell_mode, (int mode), {
  if (Module["onInputMode"]) Module["onInputMode"](mode);
});

// The page hands over Ctrl-C: it stores SIGINT in PendingSignal, which
// lies in the module's shared memory, and the interpreter takes it where
// it takes the signal natively.
EM_JS(int, web_page_interrupts, (), { return Module["interrupt"] ? 1 : 0; });

extern "C" EMSCRIPTEN_KEEPALIVE uintptr_t web_interrupt_flag() {
  return reinterpret_cast<uintptr_t>(&PendingSignal);
}

extern "C" EMSCRIPTEN_KEEPALIVE int web_interrupt_signal() {
  return SIGINT;
}

// Names for Tab: the prefix goes into CompletionPrefix, and
// web_complete leaves every atom's name that starts with it in
// CompletionNames, one a line; it answers their bytes. Called by the
// worker while the interpreter waits for a line, when nothing else runs.
static char CompletionPrefix[256];
static char CompletionNames[32768];

extern "C" EMSCRIPTEN_KEEPALIVE char* web_completion_prefix() {
  return CompletionPrefix;
}

extern "C" EMSCRIPTEN_KEEPALIVE char* web_completion_names() {
  return CompletionNames;
}

extern "C" EMSCRIPTEN_KEEPALIVE size_t web_complete() {
  CompletionPrefix[sizeof CompletionPrefix - 1] = '\0';
  size_t prefix = strlen(CompletionPrefix);
  size_t used = 0;
  for (atom_entry* bucket : AtomTable) {
    for (atom_entry* a = bucket; a; a = a->next) {
      size_t length = strlen(a->name);
      if (strncmp(a->name, CompletionPrefix, prefix) != 0) continue;
      if (used + length + 1 > sizeof CompletionNames) return used;
      memcpy(CompletionNames + used, a->name, length);
      used += length;
      CompletionNames[used++] = '\n';
    }
  }
  return used;
}

EM_JS(int, web_interactive_option, (),
      { return Module["interactive"] ? 1 : 0; });

static bool KeyNext;
static bool PortsOn;
static bool Listening;

EM_JS(bool, web_listens, (), { return !!Module["onPort"]; });

EM_JS(int, web_tell_port,
      (int port, const void* body, const void* cell, const void* up_body,
       const void* up_cell, const char* text, const char* file, int line),
      {
        return Module["onPort"](port, body >>> 0, cell >>> 0, up_body >>> 0,
                                up_cell >>> 0, UTF8ToString(text),
                                file ? UTF8ToString(file) : "", line) |
               0;
      });

EM_JS(bool, web_ask_tree, (),
      { return !!(Module["treeQuery"] && Module["treeQuery"]()); });

bool web_ports_on() {
  return PortsOn;
}

bool web_listening() {
  return Listening;
}

bool web_port(const web_port_event& e) {
  if (!PortsOn && !(e.port == WEB_PORT_ANSWER && Listening)) return false;
  if (web_tell_port(e.port, e.body, e.cell, e.up_body, e.up_cell, e.text,
                    e.file, e.line) == 1)
    PortsOn = false;
  return PortsOn;
}

void web_query_begins() {
  Listening = web_listens();
  PortsOn = Listening;
}

bool web_tree_query() {
  return web_ask_tree();
}

bool web_interactive() {
  return web_interactive_option() != 0;
}

void web_start() {
  // Every read of standard input through stdio is then a read of one byte,
  // as the console's own reads are (web_read_size): the page hands over a
  // byte a call and never has to end a read early.
  setvbuf(stdin, nullptr, _IONBF, 0);
  web_mark_terminal();
  web_make_devices();
  // Ctrl-C then abandons the query, as at a terminal, instead of ending
  // the session.
  if (web_page_interrupts()) TerminalSession = true;
}

void web_key_next() {
  KeyNext = true;
}

void web_before_read(bool console_wait) {
  if (console_wait) web_tell_mode(KeyNext ? WEB_KEY_INPUT : WEB_LINE_INPUT);
  KeyNext = false;
}
#endif
