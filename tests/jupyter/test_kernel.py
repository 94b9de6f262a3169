"""The Quarvel kernel, for real: installs it with jupyter/install.py in a
scratch prefix, runs notebooks headless through nbclient in a copy of
examples/ and compares every code cell's output with the output stored in
the notebook, then talks to the kernel as an interactive front end does
(input requests, completion, inspection, is_complete, cell ids, an
interrupt while the kernel waits for an answer).

    python3 test_kernel.py QUARVEL SOURCE_DIR [--update]

Run by run.sh with a Python that imports ipykernel, jupyter_client,
nbclient and nbformat. --update writes the outputs into the notebooks
instead of comparing them (read them through before committing them).
"""

import os
import queue
import shutil
import subprocess
import sys
import tempfile
import time

import nbformat
from jupyter_client.manager import start_new_kernel
from nbclient import NotebookClient

QUARVEL = os.path.abspath(sys.argv[1])
SOURCE = os.path.abspath(sys.argv[2])
UPDATE = "--update" in sys.argv[3:]
NOTEBOOKS = [os.path.join(SOURCE, "examples", "first-session.ipynb"),
             os.path.join(SOURCE, "tests", "jupyter", "kernel.ipynb")]

failures = []


def fault(text):
    failures.append(text)
    print("FAULT: " + text)


def check(condition, text):
    if not condition:
        fault(text)


def streams(outputs):
    """A cell's outputs as (stream name, text) pairs, consecutive texts of
    one stream joined (the kernel's batches may fall anywhere)."""
    result = []
    for out in outputs:
        if out.get("output_type") != "stream":
            result.append((out.get("output_type"), str(out.get("ename", ""))))
            continue
        if result and result[-1][0] == out["name"]:
            result[-1] = (out["name"], result[-1][1] + out["text"])
        else:
            result.append((out["name"], out["text"]))
    return result


def fresh_examples(scratch, name):
    folder = os.path.join(scratch, name)
    shutil.copytree(os.path.join(SOURCE, "examples"), folder)
    return folder


def run_notebook(path, scratch):
    nb = nbformat.read(path, as_version=4)
    expected = [streams(c.get("outputs", [])) for c in nb.cells if c.cell_type == "code"]
    folder = fresh_examples(scratch, os.path.basename(path) + ".run")

    def timeout_of(cell):
        # A cell whose query runs for ever is interrupted after this long.
        return cell.metadata.get("interrupt_after", 60)

    client = NotebookClient(nb, kernel_name="quarvel", timeout_func=timeout_of,
                            interrupt_on_timeout=True,
                            resources={"metadata": {"path": folder}})
    started = time.monotonic()
    client.execute()
    print("%s: %d cells in %.1f s" % (os.path.relpath(path, SOURCE), len(nb.cells),
                                       time.monotonic() - started))
    code_cells = [c for c in nb.cells if c.cell_type == "code"]
    if UPDATE:
        for cell in code_cells:
            merged = []
            for name, text in streams(cell.outputs):
                merged.append(nbformat.v4.new_output("stream", name=name, text=text))
            cell.outputs = merged
            cell.metadata.pop("execution", None)
        nbformat.write(nb, path)
        print("  outputs written to " + path)
        return
    for n, (cell, want) in enumerate(zip(code_cells, expected)):
        got = streams(cell.outputs)
        if got != want:
            fault("%s, code cell %d (%s...): the output differs\n--- stored:\n%s\n--- now:\n%s"
                  % (os.path.basename(path), n + 1, cell.source[:40].replace("\n", " | "),
                     show(want), show(got)))


def show(pairs):
    return "".join("[%s]\n%s" % (name, text) for name, text in pairs)


# ---------------------------------------------------------------------------
# An interactive front end.


class Front:
    def __init__(self, scratch, name):
        folder = fresh_examples(scratch, name)
        self.km, self.kc = start_new_kernel(kernel_name="quarvel", cwd=folder)

    def close(self):
        self.kc.stop_channels()
        self.km.shutdown_kernel(now=True)

    def run(self, code, answers=None, cell_id=None, interrupt_at=None, interrupt_after=None,
            wait=True):
        """Runs code; answers are typed at the input requests in order; the
        kernel is interrupted at the input request numbered interrupt_at,
        or interrupt_after seconds. Returns (reply content, stdout, stderr,
        prompts asked, stdout before the interrupt)."""
        content = {"code": code, "silent": False, "store_history": True,
                   "user_expressions": {}, "allow_stdin": answers is not None,
                   "stop_on_error": False}
        metadata = {"cellId": cell_id} if cell_id else {}
        msg = self.kc.session.msg("execute_request", content, metadata=metadata)
        self.kc.shell_channel.send(msg)
        msg_id = msg["header"]["msg_id"]
        answers = list(answers or [])
        out, err, prompts = [], [], []
        idle = False
        started = time.monotonic()
        deadline = started + 60
        before = None
        if not wait:
            return msg_id
        while not idle and time.monotonic() < deadline:
            if (interrupt_after is not None and before is None
                    and time.monotonic() - started > interrupt_after):
                before = "".join(out)
                self.km.interrupt_kernel()
            try:
                m = self.kc.get_stdin_msg(timeout=0.01)
                prompts.append(m["content"]["prompt"])
                if interrupt_at is not None and len(prompts) == interrupt_at:
                    self.km.interrupt_kernel()
                else:
                    self.kc.input(answers.pop(0) if answers else "")
            except queue.Empty:
                pass
            try:
                m = self.kc.get_iopub_msg(timeout=0.01)
            except queue.Empty:
                continue
            if m["parent_header"].get("msg_id") != msg_id:
                continue
            if m["msg_type"] == "stream":
                (out if m["content"]["name"] == "stdout" else err).append(m["content"]["text"])
            elif m["msg_type"] == "status" and m["content"]["execution_state"] == "idle":
                idle = True
        reply = self.kc.get_shell_msg(timeout=10)["content"]
        if interrupt_after is not None:
            return reply, "".join(out), "".join(err), prompts, before
        return reply, "".join(out), "".join(err), prompts

    def request(self, name, **content):
        msg = self.kc.session.msg(name + "_request", content)
        self.kc.shell_channel.send(msg)
        return self.kc.get_shell_msg(timeout=10)["content"]


def interactive(scratch):
    front = Front(scratch, "interactive")
    try:
        reply, out, err, _ = front.run(open(os.path.join(SOURCE, "examples", "family.pl")).read())
        check(reply["status"] == "ok" and out == "" and err == "",
              "the family program cell: %s %r %r" % (reply["status"], out, err))

        # More ? through input requests: the front end shows the prompt.
        reply, out, err, prompts = front.run("?-(grandparent tom W)", answers=["y", "n"])
        check(prompts == ["More ?", "More ?"], "More ? prompts: %r" % prompts)
        check(out == "?-(grandparent tom W)\nyes\nW = ann\nyes\nW = pat\n",
              "More ? answered y then n: %r" % out)

        # The tracer's keys: s steps over the goal, an empty line is Enter.
        reply, out, err, prompts = front.run(
            "?-(trace)\n?-(grandparent tom ann)\n?-(notrace)",
            answers=["", "s", "", "n", ""])
        check(prompts == [" Exit (trace)", " Call (grandparent tom ann)",
                          "...exit (grandparent tom ann)", "More ?", " Call (notrace)"],
              "tracer prompts: %r" % prompts)
        check(out == "?-(trace)\nyes\n?-(grandparent tom ann)\nyes\n?-(notrace)\nyes\n",
              "traced query with s: %r" % out)

        # A program's read.
        reply, out, err, prompts = front.run('?-((writes "Name: ") (read X))',
                                             answers=["hello"])
        check(prompts == ["Name: "] and out.endswith("yes\nX = hello\n"),
              "read through an input request: %r %r" % (prompts, out))

        # Interrupted while the kernel waits at More ? or at a tracer key:
        # the query is abandoned as by Ctrl-C at a terminal, and the session
        # goes on (what a query asserted stays); tracing stops.
        front.run("?-(assertz (parent zed zoe))")
        reply, out, err, prompts = front.run("?-(parent X Y)", answers=[], interrupt_at=1)
        check(reply["status"] == "error" and "the query is abandoned" in err
              and out == "?-(parent X Y)\nyes\nX = tom\nY = bob\nMore ?\n",
              "interrupt at More ?: %s %r %r" % (reply["status"], out, err))
        reply, out, err, prompts = front.run("?-(trace)\n?-(parent tom X)\n?-(nl)",
                                             answers=[""], interrupt_at=2)
        check(prompts == [" Exit (trace)", " Call (parent tom _0_0)"]
              and out == "?-(trace)\nyes\n?-(parent tom X)\n Call (parent tom _0_0)\n"
              and "the query is abandoned" in err,
              "interrupt at a tracer key: %r %r %r" % (prompts, out, err))
        reply, out, err, _ = front.run("?-(parent zed X)")
        check(out == "?-(parent zed X)\nyes\nX = zoe\n",
              "the session after interrupts at More ? and a key: %r" % out)
        # At a program's read only SIGINT stops the query, which ends a
        # piped session: a fresh interpreter has the program cells alone.
        reply, out, err, prompts = front.run('?-((writes "Name: ") (read X))', answers=[],
                                             interrupt_at=1)
        check(reply["status"] == "error" and "Away from a terminal" in err,
              "interrupt at a read: %s %r" % (reply["status"], err))
        reply, out, err, _ = front.run("%answers 1\n?-(parent zed X)\n?-(grandparent tom W)")
        check(out == "?-(parent zed X)\nNo\n?-(grandparent tom W)\nyes\nW = ann\nMore ?n\n",
              "the program after an interrupt at a read: %r" % out)

        # The output of a query that runs for ever is shown as it comes (a
        # piped interpreter writes it out as its buffer fills), up to the
        # cell's limit, and the stop button ends the query by a fresh
        # interpreter.
        echo = '?-((repeat) (writes "x") (fail))\n'
        reply, out, err, _, before = front.run(echo[2:-1].join(["?-", ""]), interrupt_after=1.5)
        check(before.startswith(echo + "xxxx") and set(before[len(echo):]) == {"x"},
              "the output of a running query before the interrupt: %r" % before[:80])
        check(len(out) == 1000000 and "is not shown" in err,
              "a runaway's output is cut at 1000000 characters: %d %r" % (len(out), err))
        check(reply["status"] == "error" and reply["ename"] == "Interrupted"
              and "Interrupted" in err, "the interrupt of a runaway: %r %r" % (reply, err))
        # What a query wrote before the interrupt is written out as the
        # session ends.
        reply, out, err, _, before = front.run('?-((writes "started") nl (repeat) (fail))',
                                               interrupt_after=1)
        check(out == '?-((writes "started") nl (repeat) (fail))\nstarted\n',
              "the output of an interrupted query: %r" % out)

        # Completion: builtins, the program's predicates, file names in strings.
        r = front.request("complete", code="?-(grandp", cursor_pos=9)
        check(r["matches"] == ["grandparent"] and r["cursor_start"] == 3,
              "completion of grandp: %r" % r)
        r = front.request("complete", code="?-((string_len", cursor_pos=14)
        check(r["matches"] == ["string_length"], "completion of string_len: %r" % r)
        r = front.request("complete", code='?-(consult "fam', cursor_pos=15)
        check(r["matches"] == ['family.pl"'] and r["cursor_start"] == 12,
              "completion of a file name: %r" % r)

        # is_complete: a query that spans lines.
        for code, want in [("?-((iplus 1\n", "incomplete"), ("?-((iplus 1\n2 X))", "complete"),
                           ('?-(string_length "a\n', "incomplete"), ("?-(a))", "invalid"),
                           ("(f /* open", "incomplete")]:
            r = front.request("is_complete", code=code)
            check(r["status"] == want, "is_complete %r: %r, not %s" % (code, r, want))

        # Inspection: the manual's text of a builtin, a predicate's clauses.
        r = front.request("inspect", code="?-(iplus 1 2 X)", cursor_pos=6, detail_level=0)
        check(r["found"] and "`(iplus A B Sum)`. Sum is A + B." in r["data"]["text/plain"],
              "inspection of iplus: %r" % r)
        r = front.request("inspect", code="?-(mother M C)", cursor_pos=5, detail_level=0)
        check(r["found"] and r["data"]["text/plain"] == "((mother M C) (parent M C) (female M))",
              "inspection of mother: %r" % r)

        # Cells named by the front end: a cell run again replaces its
        # earlier run whole, a predicate it no longer has included.
        front.run("(colour red)\n(shade dark)", cell_id="c1")
        front.run("(colour blue)", cell_id="c1")
        reply, out, err, _ = front.run("?-(colour X)\n?-(shade X)")
        check(out == "?-(colour X)\nyes\nX = blue\n?-(shade X)\nNo\n",
              "a named cell run again: %r" % out)
        # Without a name, a cell's predicates are replaced one by one.
        front.run("(size big)\n(weight heavy)")
        front.run("(size small)")
        reply, out, err, _ = front.run("?-(size X)\n?-(weight X)")
        check(out == "?-(size X)\nyes\nX = small\n?-(weight X)\nyes\nX = heavy\n",
              "an unnamed cell run again: %r" % out)
    finally:
        front.close()


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                        found.append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    return found


def killed_kernel(scratch):
    """A kernel killed outright while a query runs for ever takes its
    interpreter with it."""
    front = Front(scratch, "killed")
    try:
        front.run("?-((repeat) (fail))", wait=False)
        kernel = front.km.provisioner.process.pid
        deadline = time.monotonic() + 10
        interpreters = []
        while not interpreters and time.monotonic() < deadline:
            time.sleep(0.1)
            interpreters = children(kernel)
        check(interpreters, "no interpreter runs under the kernel")
        os.kill(kernel, 9)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and any(
                os.path.exists("/proc/%d" % p) and open("/proc/%d/stat" % p).read().split()[2] != "Z"
                for p in interpreters):
            time.sleep(0.1)
        left = [p for p in interpreters if os.path.exists("/proc/%d" % p)
                and open("/proc/%d/stat" % p).read().split()[2] != "Z"]
        check(not left, "the interpreter %r runs on after its kernel was killed" % left)
        for p in left:
            os.kill(p, 9)
    finally:
        front.close()


def main():
    scratch = tempfile.mkdtemp(prefix="quarvel-jupyter-test-")
    try:
        subprocess.check_call([sys.executable, os.path.join(SOURCE, "jupyter", "install.py"),
                               "--prefix", os.path.join(scratch, "prefix"),
                               "--quarvel", QUARVEL])
        os.environ["JUPYTER_PATH"] = os.path.join(scratch, "prefix", "share", "jupyter")
        os.environ.setdefault("PYDEVD_DISABLE_FILE_VALIDATION", "1")
        for path in NOTEBOOKS:
            run_notebook(path, scratch)
        if not UPDATE:
            interactive(scratch)
            if sys.platform.startswith("linux"):
                killed_kernel(scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        print("%d faults" % len(failures))
        return 1
    print("the kernel: every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
