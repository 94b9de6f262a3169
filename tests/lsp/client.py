#!/usr/bin/env python3
"""A scripted client of quarvel --lsp: the protocol's paths, one session
each. Usage: client.py QUARVEL. Each session starts the server afresh; a
server that ends, hangs (10 s without an answer) or answers wrongly fails
the test."""
import json
import os
import select
import subprocess
import sys
import tempfile

QUARVEL = sys.argv[1]
failures = []


def frame(body):
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


class Server:
    def __init__(self):
        self.p = subprocess.Popen([QUARVEL, "--lsp"], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE)
        self.buffer = b""
        self.notes = []

    def raw(self, data):
        self.p.stdin.write(data)
        self.p.stdin.flush()

    def send(self, message):
        message = dict(message, jsonrpc="2.0")
        self.raw(frame(json.dumps(message).encode()))

    def request(self, id, method, params=None):
        self.send({"id": id, "method": method, "params": params or {}})
        return self.answer(id)

    def notify(self, method, params):
        self.send({"method": method, "params": params})

    def read(self, timeout=10):
        while True:
            head, sep, rest = self.buffer.partition(b"\r\n\r\n")
            if sep:
                length = int(head.split(b":")[1])
                if len(rest) >= length:
                    self.buffer = rest[length:]
                    return json.loads(rest[:length])
            ready, _, _ = select.select([self.p.stdout], [], [], timeout)
            if not ready:
                raise TimeoutError("no answer from the server")
            data = os.read(self.p.stdout.fileno(), 65536)
            if not data:
                raise EOFError("the server ended")
            self.buffer += data

    def answer(self, id):
        while True:
            m = self.read()
            if m.get("id") == id and "method" not in m:
                return m
            self.notes.append(m)

    def diagnostics(self, uri):
        while True:
            for i, m in enumerate(self.notes):
                if (m.get("method") == "textDocument/publishDiagnostics"
                        and m["params"]["uri"] == uri):
                    del self.notes[i]
                    return m["params"]["diagnostics"]
            self.notes.append(self.read())

    def start(self):
        r = self.request(1, "initialize", {"capabilities": {}})
        self.notify("initialized", {})
        return r

    def end(self, shutdown=True):
        if shutdown:
            check("shutdown answers null",
                  self.request(99, "shutdown").get("result", 1) is None)
        self.send({"method": "exit"})
        try:
            return self.p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.p.kill()
            return "hung"


def check(what, holds):
    if not holds:
        failures.append(what)
        print("FAILED:", what)


def session(name, body):
    s = Server()
    try:
        body(s)
    except (TimeoutError, EOFError, KeyError, ValueError) as e:
        check("%s: %s" % (name, e), False)
    finally:
        if s.p.poll() is None:
            s.p.kill()
        s.p.wait()


def open_doc(s, uri, text):
    s.notify("textDocument/didOpen", {"textDocument": {
        "uri": uri, "languageId": "quarvel", "version": 1, "text": text}})
    return s.diagnostics(uri)


def lines_of(diagnostics):
    return [(d["range"]["start"]["line"], d["severity"]) for d in diagnostics]


folder = tempfile.mkdtemp()
# The consulted file is not UTF-8 (a Latin-1 e): what the server shows of
# it is still well-formed JSON.
with open(os.path.join(folder, "lib.pl"), "wb") as f:
    f.write(b'/* consulted */\n((helper X) (display "caf\xe9" X))\n')
main_path = os.path.join(folder, "main.pl")
MAIN = "file://" + main_path
main_text = ('((load) (consult "lib.pl") (helper 1))\n'
             "((sum () 0))\n"
             "((sum (H|T) S) (sum T S1) (iplus H S1 S))\n"
             "((average L A) (summ L S) (iplus S 1 A))\n")


def features(s):
    caps = s.start()["result"]["capabilities"]
    check("capabilities", caps["hoverProvider"] and caps["definitionProvider"])
    diags = open_doc(s, MAIN, main_text)
    check("diagnostic of the undefined summ on line 4",
          lines_of(diags) == [(3, 1)] and "did you mean sum?" in
          diags[0]["message"])
    pos = {"textDocument": {"uri": MAIN}}
    hover = s.request(2, "textDocument/hover",
                      dict(pos, position={"line": 2, "character": 28}))
    check("hover on a builtin shows the manual's signature",
          "`(iplus A B Sum)`" in hover["result"]["contents"]["value"])
    hover = s.request(3, "textDocument/hover",
                      dict(pos, position={"line": 2, "character": 17}))
    check("hover on a predicate shows its clauses",
          "((sum () 0))" in hover["result"]["contents"]["value"])
    found = s.request(4, "textDocument/definition",
                      dict(pos, position={"line": 0, "character": 29}))
    hover = s.request(10, "textDocument/hover",
                      dict(pos, position={"line": 0, "character": 29}))
    check("hover on a clause of a file that is not UTF-8",
          "((helper X) (display" in hover["result"]["contents"]["value"])
    check("definition in the consulted file",
          [(l["uri"].endswith("/lib.pl"), l["range"]["start"]["line"])
           for l in found["result"]] == [(True, 1)])
    refs = s.request(5, "textDocument/references",
                     dict(pos, position={"line": 1, "character": 3},
                          context={"includeDeclaration": True}))
    check("references of sum: two clauses and one call",
          len(refs["result"]) == 3)
    items = s.request(6, "textDocument/completion",
                      dict(pos, position={"line": 0, "character": 0}))
    labels = {i["label"] for i in items["result"]}
    check("completion of builtins and predicates",
          {"iplus", "sum", "average", "helper"} <= labels)
    symbols = s.request(7, "textDocument/documentSymbol", pos)
    check("document symbols are the predicates",
          [x["name"] for x in symbols["result"]] == ["load", "sum", "average"])
    s.notify("textDocument/didChange", {
        "textDocument": {"uri": MAIN, "version": 2},
        "contentChanges": [{"text": main_text.replace("summ", "sum")}]})
    check("the mended document has no diagnostics", s.diagnostics(MAIN) == [])
    # An edit with a range: line 2, the "0" of ((sum () 0)) made "X".
    s.notify("textDocument/didChange", {
        "textDocument": {"uri": MAIN, "version": 3},
        "contentChanges": [{"range": {"start": {"line": 1, "character": 9},
                                      "end": {"line": 1, "character": 10}},
                            "text": "X"}]})
    check("a ranged edit is applied",
          lines_of(s.diagnostics(MAIN)) == [(1, 2)])
    s.notify("textDocument/didClose", {"textDocument": {"uri": MAIN}})
    check("closing clears the diagnostics", s.diagnostics(MAIN) == [])
    check("shutdown and exit: status 0", s.end() == 0)


def protocol(s):
    r = s.request(1, "textDocument/hover", {})
    check("a request before initialize is refused",
          r.get("error", {}).get("code") == -32002)
    s.start()
    s.raw(b"X-Nothing: at all\r\n\r\n")          # no length: read past
    s.raw(frame(b"{not json"))
    check("malformed JSON: parse error", s.read()["error"]["code"] == -32700)
    s.raw(frame(b"[1, 2]"))
    check("not an object: invalid request",
          s.read()["error"]["code"] == -32600)
    s.raw(frame(b'{"jsonrpc":"2.0","id":5,"method":"x","params":{"t":"\xff\xfe"}}'))
    check("invalid UTF-8: parse error", s.read()["error"]["code"] == -32700)
    s.raw(frame(b"[" * 100000 + b"]" * 100000))
    check("deep JSON: answered", "error" in s.read())
    check("unknown method", s.request(8, "workspace/nothing")["error"]["code"]
          == -32601)
    s.notify("$/unknownNotification", {})
    s.notify("textDocument/didOpen", {"textDocument": 7})
    check("a request on a document not open",
          "error" in s.request(9, "textDocument/hover",
                               {"textDocument": {"uri": "file:///none"}}))
    # Documents the reader cannot read do not end the server.
    texts = ["(" * 5000, "(a \x00 \x07 b)\n" * 50, '"' + "x" * 70000,
             "/* never closed", "((p X) | Y Z)\n" * 300, "\u00e9\u20ac\U0001F600 (",
             ")" * 3000 + "|" * 3000]
    for i, text in enumerate(texts):
        uri = "untitled:doc%d" % i
        diags = open_doc(s, uri, text)
        check("document %d diagnosed" % i, isinstance(diags, list))
        s.request(20 + i, "textDocument/hover", {
            "textDocument": {"uri": uri},
            "position": {"line": 0, "character": 3}})
    check("shutdown", s.request(98, "shutdown")["result"] is None)
    check("a request after shutdown is refused",
          s.request(97, "textDocument/hover", {})["error"]["code"] == -32600)
    check("exit after shutdown: status 0", s.end(shutdown=False) == 0)


def exit_early(s):
    s.start()
    check("exit without shutdown: status 1", s.end(shutdown=False) == 1)


def cut_off(s):
    s.start()
    s.raw(b"Content-Length: 100\r\n\r\n{\"jsonrpc\"")
    s.p.stdin.close()
    check("input ends inside a message: the server ends",
          s.p.wait(timeout=10) == 1)


session("features", features)
session("protocol", protocol)
session("exit", exit_early)
session("cut off", cut_off)
if failures:
    sys.exit(1)
print("language server: every protocol path answered")
