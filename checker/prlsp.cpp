// prlsp: the language server over the program checker.
//
// Documents are kept whole (full text synchronisation; an edit with a range
// is applied too). Each open document is checked in a run of its own, with
// the files it consults read from disk (or from the editor, when open
// there) and the other open documents as context, whose definitions count
// but whose problems belong to them. Positions are LSP's: lines from 0 and
// characters in UTF-16 units, a byte that is not UTF-8 counting as one.
//
// The JSON library is built without exceptions, where a failed conversion
// ends the program: every value read from a message goes through the
// accessors below, which check its type first, and texts are written with
// invalid UTF-8 replaced.
#include "checker/prlsp.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "builtins/prbltin.h"
#include "checker/prcheck.h"

using json = nlohmann::json;

namespace {

// The row shape of ManualEntries, the table that prmandoc writes with --inc and that the include
// below brings in. The struct has to stand before that include, and its fields must keep the order
// name, text, because the generated rows are filled by position.
struct manual_entry {
  const char* name;
  const char* text;
};
#include "prmanual.inc"

// A header block or body larger than these is read past, not kept.
constexpr size_t MAX_HEADER = 8192;
// 64u << 20 is 67108864 bytes.
constexpr size_t MAX_BODY = 64u << 20;

// JSON-RPC error codes.
constexpr int PARSE_ERROR = -32700;
constexpr int INVALID_REQUEST = -32600;
constexpr int METHOD_NOT_FOUND = -32601;
constexpr int INVALID_PARAMS = -32602;
constexpr int SERVER_NOT_INITIALIZED = -32002;

// LSP's DiagnosticSeverity numbers, which publish puts in place of the checker's own severities.
constexpr int SEVERITY_ERROR = 1;
constexpr int SEVERITY_WARNING = 2;
constexpr int KIND_FUNCTION = 3;  // CompletionItemKind
constexpr int SYMBOL_FUNCTION = 12;

// One open text. The uri repeats the document's key in Documents, so code holding only a document
// can still name it to the client or erase it.
struct document {
  std::string uri;
  std::string path;  // the file the URI names ("" for another scheme)
  std::string text;
};

// Keyed by the URI exactly as the client wrote it. A map keeps its elements in place when others
// come and go, so the pointers document_of hands out stay valid until that very document is
// erased.
std::map<std::string, document> Documents;
// Set by initialize and never cleared; until then requests are refused and notifications dropped.
bool Initialized;
// Set by shutdown. It refuses further requests and makes a later exit return 0 instead of 1.
bool ShuttingDown;

// ---------------------------------------------------------------------------
// Reading the values of a message.

const json* member(const json* j, const char* key) {
  // Null and non-object values give null, so lookups can be nested, as in member(member(params,
  // "textDocument"), "uri"), with no test between the steps.
  if (!j || !j->is_object()) return nullptr;
  auto at = j->find(key);
  return at == j->end() ? nullptr : &*at;
}

// A missing value and one of the wrong type both become the empty string, so callers need only one
// test.
std::string text_of(const json* j) {
  return j && j->is_string() ? j->get<std::string>() : std::string();
}

// A number with a fraction, such as 1.5, is not an integer to the library and gives the fallback
// too.
long number_of(const json* j, long otherwise) {
  if (!j || !j->is_number_integer()) return otherwise;
  return j->get<long>();
}

// ---------------------------------------------------------------------------
// Messages.

void send(const json& message) {
  // The -1 asks for compact output without line breaks, and the false leaves non-ASCII characters
  // as UTF-8 instead of escaping them.
  std::string body =
      message.dump(-1, ' ', false, json::error_handler_t::replace);
  // The length counts bytes, not characters, so it is taken from the serialised body: a body
  // holding one "é" counts two for it.
  printf("Content-Length: %zu\r\n\r\n", body.size());
  fwrite(body.data(), 1, body.size(), stdout);
  // Output to a pipe is buffered; without the flush the client could wait for an answer still held
  // here.
  fflush(stdout);
}

// The id goes back just as it came, since the client matches answers to its requests by it.
void respond(const json& id, const json& result) {
  send({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

void respond_error(const json& id, int code, const std::string& text) {
  send({{"jsonrpc", "2.0"},
        {"id", id},
        {"error", {{"code", code}, {"message", text}}}});
}

// Carries no id, which in JSON-RPC means that no answer is expected.
void notify(const char* method, const json& params) {
  send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

// Reads one message's body. False at the end of input; *body is empty for
// a message that was unusable (no length, or too large), which is read
// past.
bool read_message(std::string* body) {
  body->clear();
  std::string header;
  // Stays -1 until a usable Content-Length line is met; a later such line replaces the value of an
  // earlier one.
  long length = -1;
  for (;;) {
    int c = getchar();
    if (c == EOF) return false;
    if (c != '\n') {
      // Bytes beyond the limit are dropped, but reading goes on to the newline, so an overlong
      // line still ends where it should. The header is cleared after each line, so the limit
      // applies to one line at a time.
      if (header.size() < MAX_HEADER) header += static_cast<char>(c);
      continue;
    }
    // With the carriage return removed, lines ending in "\r\n" and in a bare "\n" are treated
    // alike, and an empty one ends the headers.
    if (!header.empty() && header.back() == '\r') header.pop_back();
    if (header.empty()) break;
    const char* name = "content-length:";
    if (header.size() > strlen(name) &&
        strncasecmp(header.c_str(), name, strlen(name)) == 0) {
      char* end;
      long n = strtol(header.c_str() + strlen(name), &end, 10);
      // strtol leaves end at its starting point when it finds no digits. "Content-Length: 12"
      // gives 12, while "Content-Length: x" and "Content-Length: -5" both give -1.
      length = end != header.c_str() + strlen(name) && n >= 0 ? n : -1;
    }
    header.clear();
  }
  // Without a length there is no telling where a body would end, so nothing is skipped and the
  // next call starts reading headers right here.
  if (length < 0) return true;
  for (long i = 0; i < length; ++i) {
    int c = getchar();
    if (c == EOF) return false;
    // An oversized body is still consumed byte by byte, only not stored; otherwise the next call
    // would take its remains for headers.
    if (static_cast<size_t>(length) <= MAX_BODY) *body += static_cast<char>(c);
  }
  if (static_cast<size_t>(length) > MAX_BODY) body->clear();
  return true;
}

// ---------------------------------------------------------------------------
// URIs, paths and positions.

int hex_value(char c) {
  // Gives -1 for anything but a hex digit, which path_of_uri uses to recognise a malformed escape.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string path_of_uri(const std::string& uri) {
  const std::string scheme = "file://";
  if (uri.compare(0, scheme.size(), scheme) != 0) return "";
  std::string path;
  for (size_t i = scheme.size(); i < uri.size(); ++i) {
    if (uri[i] == '%' && i + 2 < uri.size() && hex_value(uri[i + 1]) >= 0 &&
        hex_value(uri[i + 2]) >= 0) {
      path +=
          static_cast<char>(hex_value(uri[i + 1]) * 16 + hex_value(uri[i + 2]));
      i += 2;
    } else {
      path += uri[i];
    }
  }
  return path;
}

// The counterpart of path_of_uri, working on bytes: a space becomes "%20", and a character of
// several UTF-8 bytes becomes one escape for each byte.
std::string uri_of_path(const std::string& path) {
  std::string uri = "file://";
  for (char ch : path) {
    // isalnum is undefined for negative values, which a plain char holds for bytes from 0x80 up
    // where char is signed.
    unsigned char c = static_cast<unsigned char>(ch);
    if (isalnum(c) || strchr("/-._~", c)) {
      uri += static_cast<char>(c);
    } else {
      char code[4];
      snprintf(code, sizeof code, "%%%02X", c);
      uri += code;
    }
  }
  return uri;
}

// The bytes of one UTF-8 character starting at p (1 for a byte that does
// not start a well-formed one), and its UTF-16 units.
int utf8_length(const std::string& text, size_t p, int* units) {
  // The lead byte proposes a length and the loop below confirms it. 0xC0, 0xC1 and 0xF5 upward
  // never start a well-formed character, so they count as single bytes, as does a stray
  // continuation byte.
  unsigned char c = static_cast<unsigned char>(text[p]);
  int n = c < 0x80                ? 1
          : c >= 0xC2 && c < 0xE0 ? 2
          : c >= 0xE0 && c < 0xF0 ? 3
          : c >= 0xF0 && c < 0xF5 ? 4
                                  : 1;
  // A missing or wrong continuation byte, including a character cut off by the end of the text,
  // sets n to 1, which also ends the loop. A four-byte character takes two UTF-16 units, a
  // surrogate pair; all others take one.
  for (size_t i = 1; i < static_cast<size_t>(n); ++i)
    if (p + i >= text.size() ||
        (static_cast<unsigned char>(text[p + i]) & 0xC0) != 0x80)
      n = 1;
  *units = n == 4 ? 2 : 1;
  return n;
}

// Turns a byte offset into an LSP position. Only the line is used from check_position, counted
// from 1; the character is recounted in UTF-16 units from the line's start. With "é x" on a line,
// the x lies 3 bytes in but is character 2.
json position_of(const check_file& f, uint32_t offset) {
  int line, column;
  check_position(f, offset, &line, &column);
  size_t p = f.line_starts[static_cast<size_t>(line - 1)];
  int character = 0;
  while (p < offset && p < f.text.size()) {
    int units;
    p += static_cast<size_t>(utf8_length(f.text, p, &units));
    character += units;
  }
  return {{"line", line - 1}, {"character", character}};
}

// The end is the position just after the last byte, as LSP ranges exclude their end.
json range_of(const check_file& f, uint32_t offset, uint32_t length) {
  return {{"start", position_of(f, offset)},
          {"end", position_of(f, offset + length)}};
}

// The byte offset of an LSP position in a text (its end when beyond it).
size_t offset_of(const std::string& text, const json* position) {
  long line = number_of(member(position, "line"), 0);
  long character = number_of(member(position, "character"), 0);
  size_t p = 0;
  for (long l = 0; l < line && p < text.size(); ++l) {
    size_t end = text.find('\n', p);
    p = end == std::string::npos ? text.size() : end + 1;
  }
  long units_seen = 0;
  // Stopping at the newline keeps a character beyond the line's end on that line. A position in
  // the middle of a surrogate pair ends up after the whole character.
  while (p < text.size() && text[p] != '\n' && units_seen < character) {
    int units;
    p += static_cast<size_t>(utf8_length(text, p, &units));
    units_seen += units;
  }
  return p;
}

// ---------------------------------------------------------------------------
// Checking a document.

std::string uri_of_file(const check_run& run, int file,
                        const std::string& uri) {
  // File 0 is the checked document, which goes back under the client's own spelling of its URI;
  // one rebuilt from a path might be escaped differently and not be recognised.
  if (file == 0) return uri;
  return uri_of_path(run.files[static_cast<size_t>(file)].key);
}

// Runs the checker on the document, with the other open documents as
// context and as the texts of the files they are.
check_run check_document(const document& d) {
  // Each publish and each document request builds a fresh run here, so no result outlives the text
  // it was made from.
  check_run run = {};
  // The checked document is in Documents as well, so its editor text is among those given. A
  // caller must therefore store a document before checking it.
  for (const auto& [uri, other] : Documents) {
    std::string name = other.path.empty() ? other.uri : other.path;
    run.given.push_back({name, check_key(name), other.text, {}, false, false});
  }
  std::string name = d.path.empty() ? d.uri : d.path;
  // Added ahead of the others because the rest of this code takes file 0 to be the checked
  // document: publish, name_at, symbols and uri_of_file all depend on it.
  check_add_file(run, name, true);
  for (const auto& [uri, other] : Documents)
    if (uri != d.uri)
      check_add_file(run, other.path.empty() ? other.uri : other.path, false);
  check_program(run);
  return run;
}

void publish(const document& d) {
  check_run run = check_document(d);
  json diagnostics = json::array();
  for (const check_diagnostic& g : run.diagnostics) {
    // Problems found in context files are left out, as they would otherwise be reported under this
    // document's URI with ranges from another text.
    if (g.file != 0) continue;
    diagnostics.push_back(
        {{"range", range_of(run.files[0], g.offset, g.length)},
         {"severity",
          g.severity == CHECK_ERROR ? SEVERITY_ERROR : SEVERITY_WARNING},
         {"source", "quarvel"},
         {"message", g.text}});
  }
  // Sent even when the list is empty: each publication replaces the previous one for the URI, so
  // this is how solved problems vanish from the editor.
  notify("textDocument/publishDiagnostics",
         {{"uri", d.uri}, {"diagnostics", diagnostics}});
}

// Null when the params lack a usable URI or the document is not open. The pointer leads into
// Documents, so changes made through it are kept.
document* document_of(const json* params) {
  std::string uri = text_of(member(member(params, "textDocument"), "uri"));
  auto at = Documents.find(uri);
  return at == Documents.end() ? nullptr : &at->second;
}

// The predicate name at the position: a call or a clause head of the
// document, as the checker found them. Empty when there is none.
std::string name_at(const check_run& run, size_t offset) {
  // Both ends are included, so a cursor right behind a name still finds it: a name at offset 10 of
  // length 4 matches 10 to 14. Calls are tried before definitions.
  for (const check_call& c : run.calls)
    if (c.file == 0 && c.offset <= offset && offset <= c.offset + c.length)
      return c.name;
  for (const check_definition& d : run.definitions)
    if (d.file == 0 && d.offset <= offset && offset <= d.offset + d.length)
      return d.name;
  return "";
}

const char* manual_text(const std::string& name) {
  for (const manual_entry& e : ManualEntries)
    if (name == e.name) return e.text;
  return nullptr;
}

// The offset must lie within the text; the newline itself is not included.
std::string first_line(const check_file& f, uint32_t offset) {
  size_t end = f.text.find('\n', offset);
  return f.text.substr(
      offset, end == std::string::npos ? std::string::npos : end - offset);
}

std::string hover_text(const check_run& run, const std::string& name) {
  int fewest, most;
  // Builtins are tried first, so a definition with a builtin's name does not show up in the hover.
  // The two counts are only there because the call asks for them.
  if (check_builtin_args(name.c_str(), &fewest, &most)) {
    const char* text = manual_text(name);
    return "**" + name + "** (builtin)\n\n" + (text ? text : "");
  }
  std::string text;
  for (const check_definition& d : run.definitions) {
    if (d.name != name) continue;
    const check_file& f = run.files[static_cast<size_t>(d.file)];
    // Four leading spaces make the line a code block in Markdown, so the source is shown
    // literally.
    text += "    " + first_line(f, d.clause) + "\n";
  }
  if (text.empty()) return "";
  return "**" + name + "**\n\n" + text;
}

// ---------------------------------------------------------------------------
// The methods.

json capabilities() {
  // A change value of 1 asks the client for whole texts on every edit. The empty object under
  // completionProvider announces completion without further options.
  return {{"capabilities",
           {{"textDocumentSync", {{"openClose", true}, {"change", 1}}},
            {"hoverProvider", true},
            {"completionProvider", json::object()},
            {"definitionProvider", true},
            {"referencesProvider", true},
            {"documentSymbolProvider", true}}},
          {"serverInfo", {{"name", "quarvel"}, {"version", "2.0"}}}};
}

void did_open(const json* params) {
  const json* item = member(params, "textDocument");
  std::string uri = text_of(member(item, "uri"));
  if (uri.empty()) return;
  document d = {uri, path_of_uri(uri), text_of(member(item, "text"))};
  // Opening a URI that is already open replaces its entry. The entry must be stored before
  // publish, which reads the texts through Documents.
  Documents[uri] = d;
  publish(Documents[uri]);
}

// One change: the whole text, or a range of it replaced.
void apply_change(document& d, const json& change) {
  // A change without a string text is ignored and leaves the document as it was.
  const json* text = member(&change, "text");
  if (!text || !text->is_string()) return;
  const json* range = member(&change, "range");
  if (!range) {
    d.text = text->get<std::string>();
    return;
  }
  // Both ends are worked out on the text before the edit. Replacing bytes 1 to 2 of "abc" with "X"
  // gives "aXc"; equal ends make a plain insertion.
  size_t from = offset_of(d.text, member(range, "start"));
  size_t to = offset_of(d.text, member(range, "end"));
  // The offsets are unsigned, so with reversed ends to - from would wrap to a huge count and wipe
  // out the rest of the text.
  if (to < from) std::swap(from, to);
  d.text.replace(from, to - from, text->get<std::string>());
}

void did_change(const json* params) {
  document* d = document_of(params);
  const json* changes = member(params, "contentChanges");
  if (!d || !changes || !changes->is_array()) return;
  // The order matters: each range refers to the text as the changes before it left it. The check
  // runs once, after the last of them.
  for (const json& change : *changes)
    apply_change(*d, change);
  publish(*d);
}

void did_close(const json* params) {
  document* d = document_of(params);
  if (!d) return;
  // The empty list removes the document's problems from the editor, since no later check will
  // report on it.
  notify("textDocument/publishDiagnostics",
         {{"uri", d->uri}, {"diagnostics", json::array()}});
  // Comes last because d points into the map and is dangling once its entry is gone.
  Documents.erase(d->uri);
}

json hover(const document& d, const json* params) {
  check_run run = check_document(d);
  size_t offset = offset_of(d.text, member(params, "position"));
  std::string name = name_at(run, offset);
  std::string text = name.empty() ? "" : hover_text(run, name);
  // Becomes a JSON null result, LSP's way of saying there is nothing to show.
  if (text.empty()) return nullptr;
  return {{"contents", {{"kind", "markdown"}, {"value", text}}}};
}

// Takes no account of the cursor: the whole list of builtins and predicates is returned, and
// narrowing it to what was typed is left to the client.
json completion(const document& d) {
  check_run run = check_document(d);
  json items = json::array();
  std::vector<std::string> seen;
  for (int i = 0; i < BuiltinCount; ++i) {
    const char* text = manual_text(BuiltinTable[i].name);
    json item = {{"label", BuiltinTable[i].name},
                 {"kind", KIND_FUNCTION},
                 {"detail", "builtin"}};
    if (text) item["documentation"] = {{"kind", "markdown"}, {"value", text}};
    items.push_back(item);
  }
  // Covers the definitions of all files in the run, so predicates of other open documents are
  // offered too. A name is listed once however many definitions it has.
  for (const check_definition& def : run.definitions) {
    bool known = false;
    for (const std::string& s : seen)
      known = known || s == def.name;
    if (known) continue;
    seen.push_back(def.name);
    items.push_back({{"label", def.name},
                     {"kind", KIND_FUNCTION},
                     {"detail", "predicate"}});
  }
  return items;
}

json location(const check_run& run, const document& d, int file,
              uint32_t offset, uint32_t length) {
  return {{"uri", uri_of_file(run, file, d.uri)},
          {"range",
           range_of(run.files[static_cast<size_t>(file)], offset, length)}};
}

json definition(const document& d, const json* params) {
  check_run run = check_document(d);
  std::string name =
      name_at(run, offset_of(d.text, member(params, "position")));
  json found = json::array();
  // A name with several definitions yields a location for each, in whichever file it stands. With
  // no name at the position the result is an empty array, not an error.
  for (const check_definition& def : run.definitions)
    if (!name.empty() && def.name == name)
      found.push_back(location(run, d, def.file, def.offset, def.length));
  return found;
}

json references(const document& d, const json* params) {
  check_run run = check_document(d);
  std::string name =
      name_at(run, offset_of(d.text, member(params, "position")));
  const json* declaration =
      member(member(params, "context"), "includeDeclaration");
  // The type is tested before get, since a mistyped value would otherwise end the program;
  // anything but a true boolean leaves the definitions out.
  bool with_definitions =
      declaration && declaration->is_boolean() && declaration->get<bool>();
  json found = json::array();
  if (name.empty()) return found;
  if (with_definitions)
    for (const check_definition& def : run.definitions)
      if (def.name == name)
        found.push_back(location(run, d, def.file, def.offset, def.length));
  for (const check_call& c : run.calls)
    if (c.name == name)
      found.push_back(location(run, d, c.file, c.offset, c.length));
  return found;
}

json symbols(const document& d) {
  check_run run = check_document(d);
  json found = json::array();
  std::vector<std::string> seen;
  for (const check_definition& def : run.definitions) {
    // Offsets of other files mean nothing in this document's text, and the ranges below are all
    // worked out on file 0.
    if (def.file != 0) continue;
    bool known = false;
    for (const std::string& s : seen)
      known = known || s == def.name;
    if (known) continue;
    seen.push_back(def.name);
    const check_file& f = run.files[0];
    // The range runs from the clause's start to the end of the name, so it contains
    // selectionRange, as LSP demands. With the clause at 20 and a name of length 3 at 24, its
    // length is 24 + 3 - 20 = 7.
    found.push_back({{"name", def.name},
                     {"kind", SYMBOL_FUNCTION},
                     {"range", range_of(f, def.clause,
                                        def.offset + def.length - def.clause)},
                     {"selectionRange", range_of(f, def.offset, def.length)}});
  }
  return found;
}

// Answers a request about a document; false when the method is none of
// these.
bool document_request(const std::string& method, const json& id,
                      const json* params) {
  // This list and the branches below must agree: the final else answers whatever is left, so a
  // method added only here would get document symbols as its answer.
  const char* methods[] = {"textDocument/hover", "textDocument/completion",
                           "textDocument/definition", "textDocument/references",
                           "textDocument/documentSymbol"};
  bool known = false;
  for (const char* m : methods)
    known = known || method == m;
  // Tested before the document is looked up, so an unknown method is reported as such by request
  // and not as a document that is not open.
  if (!known) return false;
  document* d = document_of(params);
  if (!d) {
    respond_error(id, INVALID_PARAMS, "the document is not open");
  } else if (method == "textDocument/hover") {
    respond(id, hover(*d, params));
  } else if (method == "textDocument/completion") {
    respond(id, completion(*d));
  } else if (method == "textDocument/definition") {
    respond(id, definition(*d, params));
  } else if (method == "textDocument/references") {
    respond(id, references(*d, params));
  } else {
    respond(id, symbols(*d));
  }
  return true;
}

void request(const std::string& method, const json& id, const json* params) {
  // The order of the tests is the protocol's life cycle: initialize must be accepted before the
  // flag is checked, and once shutdown is answered every request but initialize is refused.
  if (method == "initialize") {
    Initialized = true;
    respond(id, capabilities());
  } else if (!Initialized) {
    respond_error(id, SERVER_NOT_INITIALIZED, "initialize comes first");
  } else if (ShuttingDown) {
    respond_error(id, INVALID_REQUEST, "the server is shutting down");
  } else if (method == "shutdown") {
    ShuttingDown = true;
    respond(id, nullptr);
  } else if (!document_request(method, id, params)) {
    respond_error(id, METHOD_NOT_FOUND, "unknown method " + method);
  }
}

void notification(const std::string& method, const json* params) {
  // A notification may not be answered, so one that comes too early or too late is dropped
  // silently, as is an unknown method.
  if (!Initialized || ShuttingDown) return;
  if (method == "textDocument/didOpen")
    did_open(params);
  else if (method == "textDocument/didChange")
    did_change(params);
  else if (method == "textDocument/didClose")
    did_close(params);
}

// One message; false after exit.
bool handle(const std::string& body, int* status) {
  // The false turns off exceptions: broken JSON comes back as a discarded value, reported as a
  // parse error. Valid JSON that is no object, such as a batch array, is an invalid request. Both
  // are answered with a null id, as none could be read.
  json message = json::parse(body, nullptr, false);
  if (message.is_discarded() || !message.is_object()) {
    respond_error(nullptr,
                  message.is_discarded() ? PARSE_ERROR : INVALID_REQUEST,
                  "not a JSON-RPC message");
    return true;
  }
  const json* method = member(&message, "method");
  const json* id = member(&message, "id");
  const json* params = member(&message, "params");
  if (!method || !method->is_string()) {
    // A message with an id but no method is faulted only if it has neither result nor error,
    // because with one of those it is a response.
    if (id && !member(&message, "result") && !member(&message, "error"))
      respond_error(*id, INVALID_REQUEST, "a request names its method");
    return true;  // a response to the server, which asks nothing
  }
  std::string name = method->get<std::string>();
  // Handled ahead of the life cycle tests, so exit ends the server even before initialize, then
  // with status 1.
  if (name == "exit") {
    *status = ShuttingDown ? 0 : 1;
    return false;
  }
  // An absent id makes a notification, but an explicit null id is present and of the wrong type,
  // so it gets the error.
  if (id && (id->is_string() || id->is_number_integer()))
    request(name, *id, params);
  else if (id)
    respond_error(nullptr, INVALID_REQUEST, "an id is a number or a string");
  else
    notification(name, params);
  return true;
}

}  // namespace

int lsp_main() {
  // Remains 1 when input ends without an exit message, even after shutdown.
  int status = 1;
  std::string body;
  while (read_message(&body)) {
    // An empty body means an unusable message or a length of 0; it is skipped without an answer
    // and the server goes on.
    if (body.empty()) continue;
    if (!handle(body, &status)) return status;
  }
  return status;
}
