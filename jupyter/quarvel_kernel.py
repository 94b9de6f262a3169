"""The Quarvel kernel for Jupyter: a wrapper kernel on ipykernel that runs
cells on a Quarvel interpreter through pipes (qvsession does the work).

Started by Jupyter through the kernelspec's kernel.json:

    python3 .../quarvel_kernel.py -f CONNECTION_FILE

The interpreter is the program named by the environment variable QUARVEL
(kernel.json sets it where the kernel was installed for one build), else
`quarvel` on PATH. The builtins' manual texts, for completion and
inspection, are read from builtins.json beside this file.
"""

import json
import os
import shutil
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
if HERE not in sys.path:
    sys.path.insert(0, HERE)

import qvsession  # noqa: E402
from ipykernel.kernelbase import Kernel  # noqa: E402

VERSION = "2.0"


def load_builtins():
    try:
        with open(os.path.join(HERE, "builtins.json"), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


class Front:
    """Cell output for one execute request, sent in batches: at most one
    stream message every 50 ms, and a cap on what one cell shows."""

    LIMIT = 1000000  # characters of interpreter output shown in one cell

    def __init__(self, kernel, allow_stdin, silent):
        self.kernel = kernel
        self.allow_stdin = allow_stdin
        self.silent = silent
        self.pending = []
        self.pending_size = 0
        self.last_send = 0.0
        self.shown = 0
        self.cut = False

    def _send(self, name, text):
        if not self.silent and text:
            self.kernel.send_response(self.kernel.iopub_socket, "stream",
                                      {"name": name, "text": text})

    def flush(self):
        if self.pending:
            text = "".join(self.pending)
            self.pending = []
            self.pending_size = 0
            self._send("stdout", text)
        self.last_send = time.monotonic()

    def write(self, text):
        if self.cut or not text:
            return
        if self.shown + len(text) > self.LIMIT:
            text = text[:self.LIMIT - self.shown]
            self.cut = True
        self.shown += len(text)
        self.pending.append(text)
        self.pending_size += len(text)
        if self.cut:
            self.flush()
            self._send("stderr", "[the rest of this cell's output is not shown: it "
                       "passed %d characters]\n" % self.LIMIT)
        elif self.pending_size > 65536 or time.monotonic() - self.last_send > 0.05:
            self.flush()

    def idle(self):
        """The interpreter is quiet: what it wrote last is shown now."""
        if self.pending and time.monotonic() - self.last_send > 0.05:
            self.flush()

    def note(self, text):
        self.flush()
        self._send("stderr", "[" + text + "]\n")

    def ask(self, prompt):
        self.flush()
        if not self.allow_stdin:
            return None
        return self.kernel.raw_input(prompt)


class QuarvelKernel(Kernel):
    implementation = "quarvel"
    implementation_version = VERSION
    language = "quarvel"
    language_version = "2.O"
    language_info = {
        "name": "quarvel",
        "mimetype": "text/x-quarvel",
        "file_extension": ".qv",
        "codemirror_mode": "scheme",
    }
    banner = ("Quarvel 2.O in Jupyter: a cell of clauses defines its predicates anew; "
              "a line that begins with ?- is a query.")
    help_links = []

    def __init__(self, **kwargs):
        super().__init__(**kwargs)
        quarvel = os.environ.get("QUARVEL") or shutil.which("quarvel") or "quarvel"
        self.quarvel = qvsession.Session(quarvel, os.getcwd())
        self.builtins = load_builtins()

    # -- execution -----------------------------------------------------------

    def do_execute(self, code, silent, store_history=True, user_expressions=None,
                   allow_stdin=False, *, cell_id=None):
        self._allow_stdin = allow_stdin  # what raw_input looks at
        front = Front(self, allow_stdin, silent)
        try:
            outcome = self.quarvel.run_cell(code, front, cell_id=cell_id,
                                            number=self.execution_count)
        except KeyboardInterrupt:
            # Outside a query (a consult that takes long): start afresh.
            if self.quarvel.interp is not None:
                self.quarvel.interp.kill()
            self.quarvel.restart(front, "Interrupted.")
            outcome = qvsession.Outcome("error", "Interrupted", "")
        except FileNotFoundError as e:
            front.note("Quarvel cannot be started: %s. Install it, or set QUARVEL "
                       "to the interpreter's path in the kernelspec." % e)
            outcome = qvsession.Outcome("error", "NoInterpreter", str(e))
        except Exception as e:  # a fault of the kernel: the cell still gets its reply
            self.log.exception("running a cell")
            front.note("The kernel failed: %r. A fresh interpreter starts with the next "
                       "cell." % e)
            if self.quarvel.interp is not None:
                self.quarvel.interp.kill()
            outcome = qvsession.Outcome("error", type(e).__name__, str(e))
        front.flush()
        if outcome.status == "ok":
            return {"status": "ok", "execution_count": self.execution_count,
                    "payload": [], "user_expressions": {}}
        return {"status": "error", "execution_count": self.execution_count,
                "ename": outcome.ename, "evalue": outcome.evalue, "traceback": []}

    def do_shutdown(self, restart):
        self.quarvel.close()
        return {"status": "ok", "restart": restart}

    # -- completion, completeness, inspection --------------------------------

    def _names(self):
        names = list(self.builtins.get("names", []))
        names += [n for n in self.quarvel.program.predicates() if n not in names]
        return names

    def do_complete(self, code, cursor_pos):
        start, in_string = qvsession.name_before(code, cursor_pos)
        prefix = code[start:cursor_pos]
        if in_string:
            folder, part = os.path.split(prefix)
            where = os.path.join(self.quarvel.cwd, folder)
            try:
                entries = sorted(os.listdir(where))
            except OSError:
                entries = []
            matches = []
            for e in entries:
                if e.startswith(part) and (part.startswith(".") or not e.startswith(".")):
                    full = os.path.join(folder, e)
                    matches.append(full + "/" if os.path.isdir(os.path.join(where, e))
                                   else full + '"')
        else:
            matches = sorted(n for n in self._names() if n.startswith(prefix)) if prefix else []
        return {"status": "ok", "matches": matches, "cursor_start": start,
                "cursor_end": cursor_pos, "metadata": {}}

    def do_is_complete(self, code):
        state = qvsession.completeness(code)
        if state == "incomplete":
            return {"status": "incomplete", "indent": "  "}
        return {"status": state}

    def do_inspect(self, code, cursor_pos, detail_level=0, omit_sections=()):
        name = qvsession.name_at(code, cursor_pos)
        docs = self.builtins.get("docs", {})
        data = {}
        if name in docs:
            data = {"text/markdown": docs[name], "text/plain": docs[name]}
        elif name:
            clauses = self.quarvel.program.clauses_of(name)
            if clauses:
                text = "\n".join(clauses)
                data = {"text/plain": text,
                        "text/markdown": "```\n" + text + "\n```"}
        return {"status": "ok", "found": bool(data), "data": data, "metadata": {}}


def main():
    from ipykernel.kernelapp import IPKernelApp
    IPKernelApp.launch_instance(kernel_class=QuarvelKernel)


if __name__ == "__main__":
    main()
