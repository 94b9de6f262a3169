"""The Quarvel kernel's side that knows nothing of Jupyter.

It reads a cell into directives, program text and queries (read_cell),
keeps the program cells' clauses by predicate (Program), drives one
interpreter through pipes (Interpreter) and runs cells on it (Session),
writing what the interpreter writes and asking for what it reads through
a front end object:

    front.write(text)      the interpreter's output (and the echo of what the
                           kernel typed for the user), as a terminal shows it
    front.note(text)       a line of the kernel's own (a fresh interpreter,
                           an interrupt), kept apart from the interpreter's
    front.ask(prompt)      a line typed by the user, or None where the front
                           end cannot ask (a headless run)

Pipes rather than a pseudo-terminal: the dialogue the kernel reads is then
exactly the interpreter's output, without the line editor's codes. The
interpreter waits for input in one place, a read of its standard input;
the kernel sees that wait in /proc/PID/syscall (or, where that cannot be
read, in the process's wait channel) once its output has stopped, and the
text of the line it waits on tells what it waits for: "?-" a query,
"More ?" a yes or no, a port line of the tracer a key, anything else a
line a program reads.
"""

import atexit
import codecs
import ctypes
import os
import platform
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# ---------------------------------------------------------------------------
# Reading cells: the reader's lexical rules, as far as the kernel needs them.
# A comment runs from /* to */ wherever it stands, inside a string or a name
# too, and leaves nothing behind; a string runs between double quotes, a
# doubled quote standing for one; a name runs until a blank, a parenthesis,
# a double quote or a bar.


def _strip_comments(text):
    """The text without its comments, the offset in text of each character
    kept, and whether a comment is still open at the end."""
    kept = []
    where = []
    i = 0
    n = len(text)
    while i < n:
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            if end < 0:
                return "".join(kept), where, True
            i = end + 2
            continue
        kept.append(text[i])
        where.append(i)
        i += 1
    return "".join(kept), where, False


NAME_STOP = set(" \t\n\r\v\f()\"|")


def tokens(text):
    """The tokens of text: (kind, value, start, end) with kind one of
    "(", ")", "|", "string", "name"; offsets are into text. Also returns
    what is left open at the end: None, "comment" or "string"."""
    clean, where, comment_open = _strip_comments(text)
    result = []
    i = 0
    n = len(clean)
    while i < n:
        c = clean[i]
        if c in " \t\n\r\v\f":
            i += 1
        elif c in "()|":
            result.append((c, c, where[i], where[i] + 1))
            i += 1
        elif c == '"':
            j = i + 1
            value = []
            while True:
                if j >= n:
                    result.append(("string", "".join(value), where[i], len(text)))
                    return result, "string"
                if clean[j] == '"':
                    if j + 1 < n and clean[j + 1] == '"':
                        value.append('"')
                        j += 2
                        continue
                    break
                value.append(clean[j])
                j += 1
            result.append(("string", "".join(value), where[i], where[j] + 1))
            i = j + 1
        else:
            j = i
            while j < n and clean[j] not in NAME_STOP:
                j += 1
            result.append(("name", clean[i:j], where[i], where[j - 1] + 1))
            i = j
    return result, ("comment" if comment_open else None)


def completeness(text):
    """"complete", "incomplete" (a list, a string or a comment still open)
    or "invalid" (a parenthesis closed that was never opened)."""
    toks, open_at_end = tokens(text)
    if open_at_end or (toks and toks[-1][:2] == ("name", "?-")):
        return "incomplete"
    depth = 0
    for kind, _, _, _ in toks:
        if kind == "(":
            depth += 1
        elif kind == ")":
            depth -= 1
            if depth < 0:
                return "invalid"
    return "incomplete" if depth > 0 else "complete"


class CellError(Exception):
    """A cell the kernel cannot take apart; the text says why."""


class Cell:
    """A cell read: its directives, its program text (the cell's text with
    every line that is not program blanked, so that line numbers in the
    interpreter's messages are the cell's own), its clauses and its queries."""

    def __init__(self):
        self.answers = None  # the %answers directive, or None
        self.program = ""
        self.has_program = False
        self.clauses = []  # (predicate name or None, start, end) into program
        self.queries = []  # query texts, as typed after "?-"


DIRECTIVE = re.compile(r"%(\w+)(.*)$")


def _blank(text):
    """text with every character but its line ends made a blank."""
    return re.sub(r"[^\n]", " ", text)


def read_cell(code):
    """Reads a cell: directive lines (%answers N) first, then clauses, then
    queries, each on lines that begin with ?-. Raises CellError."""
    cell = Cell()
    lines = code.split("\n")
    # Directives: lines that begin with % before anything else.
    first = 0
    while first < len(lines):
        line = lines[first].strip()
        if line == "":
            first += 1
            continue
        m = DIRECTIVE.match(line)
        if not m:
            break
        name, arg = m.group(1), m.group(2).strip()
        if name == "answers" and re.fullmatch(r"\d+", arg) and int(arg) > 0:
            cell.answers = int(arg)
        else:
            raise CellError(
                "line %d: %s: the kernel knows only the directive %%answers N "
                "(N > 0: the answers a query shows where no one can answer "
                "More ?)" % (first + 1, line))
        first += 1
    head = "".join(line + "\n" for line in lines[:first])  # the directive lines
    body = code[len(head):] if first < len(lines) else ""
    head = _blank(head)

    toks, open_at_end = tokens(body)
    # Where each query begins: "?-" at the start of a line, outside every
    # list, string and comment (a token of its own, or the start of a name
    # such as "?-(" is not: the scanner stops names at a parenthesis).
    program_end = len(body)
    depth = 0
    query_starts = []
    for kind, value, start, end in toks:
        if kind == "(":
            depth += 1
        elif kind == ")":
            depth = max(depth - 1, 0)  # a stray one is the consult's to report
        elif kind == "name" and depth == 0 and value.startswith("?-"):
            line_start = body.rfind("\n", 0, start) + 1
            if body[line_start:start].strip() == "":
                query_starts.append(start)
    if query_starts:
        program_end = query_starts[0]
    program = body[:program_end]
    cell.program = head + program + _blank(body[program_end:])
    # The clauses and their predicates.
    ptoks, popen = tokens(program)
    cell.has_program = bool(ptoks) or popen is not None
    depth = 0
    k = 0
    offset = len(head)
    while k < len(ptoks):
        kind, value, start, end = ptoks[k]
        if kind == "(" and depth == 0:
            clause_start = start
            name = None
            if k + 1 < len(ptoks):
                nk, nv = ptoks[k + 1][0], ptoks[k + 1][1]
                if nk == "name":
                    name = nv
                elif nk == "(" and k + 2 < len(ptoks) and ptoks[k + 2][0] == "name":
                    name = ptoks[k + 2][1]
            d = 0
            j = k
            while j < len(ptoks):
                if ptoks[j][0] == "(":
                    d += 1
                elif ptoks[j][0] == ")":
                    d -= 1
                    if d == 0:
                        break
                j += 1
            clause_end = ptoks[j][3] if j < len(ptoks) else len(program)
            if name is not None and not name[0].islower():
                name = None
            cell.clauses.append((name, clause_start + offset, clause_end + offset))
            k = j + 1
            continue
        k += 1
    # The queries: from after "?-" to the parenthesis that closes the
    # list, or to the end of the line when no list follows.
    for n, qstart in enumerate(query_starts):
        qend = query_starts[n + 1] if n + 1 < len(query_starts) else len(body)
        text = body[qstart + 2:qend]
        qtoks, qopen = tokens(text)
        if not qtoks:
            raise CellError("line %d: a ?- without a query" % _line_of(code, len(head) + qstart))
        if qtoks[0][0] != "(":
            stop = text.find("\n")
            query = text if stop < 0 else text[:stop]
            rest = "" if stop < 0 else text[stop:]
        else:
            d = 0
            close = None
            for kind, _, start, end in qtoks:
                if kind == "(":
                    d += 1
                elif kind == ")":
                    d -= 1
                    if d == 0:
                        close = end
                        break
            if close is None:
                raise CellError("line %d: the query is not complete: a list, a string "
                                "or a comment is still open"
                                % _line_of(code, len(head) + qstart))
            query = text[:close]
            rest = text[close:]
        rtoks, ropen = tokens(rest)
        if rtoks or ropen:
            raise CellError(
                "line %d: text after the query: each query goes on a line of its "
                "own that begins with ?-, and clauses go before the first query"
                % _line_of(code, len(head) + qstart))
        cell.queries.append(query)
    return cell


def _line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def name_before(code, cursor):
    """The start of the name that ends at cursor, and whether it stands
    inside a string (then it is a file name)."""
    toks, open_at_end = tokens(code[:cursor])
    if open_at_end == "string":
        start = toks[-1][2] + 1
        return start, True
    start = cursor
    while start > 0 and code[start - 1] not in NAME_STOP:
        start -= 1
    return start, False


def name_at(code, cursor):
    """The name around cursor, or ""."""
    start = cursor
    while start > 0 and code[start - 1] not in NAME_STOP:
        start -= 1
    end = cursor
    while end < len(code) and code[end] not in NAME_STOP:
        end += 1
    return code[start:end]


# ---------------------------------------------------------------------------
# The program: the clauses of the program cells, by predicate.


class Unit:
    """One run of a program cell: its program text and clauses."""

    def __init__(self, key, cell, label):
        self.key = key  # the front end's cell id, or None
        self.text = cell.program
        self.clauses = list(cell.clauses)
        self.label = label  # "cell-N", the file's name in messages
        self.predicates = set(name for name, _, _ in cell.clauses if name)


class Program:
    """The program cells run so far. A cell defines its predicates anew: a
    predicate's clauses are those of the last cell run that has clauses for
    it (a cell run again replaces its earlier run as a whole when the front
    end names its cells)."""

    def __init__(self):
        self.units = []

    def copy(self):
        p = Program()
        p.units = list(self.units)
        return p

    def add(self, unit):
        if unit.key is not None:
            self.units = [u for u in self.units if u.key != unit.key]
        self.units.append(unit)
        self.units = [u for u in self.units if self.text_of(u).strip() != ""]

    def owner(self, name):
        for u in reversed(self.units):
            if name in u.predicates:
                return u
        return None

    def text_of(self, unit):
        """The unit's program text less the clauses of predicates a later
        unit defines, each blanked (line ends kept)."""
        text = unit.text
        for name, start, end in reversed(unit.clauses):
            if name is not None and self.owner(name) is not unit:
                text = text[:start] + _blank(text[start:end]) + text[end:]
        return text

    def predicates(self):
        names = []
        for u in self.units:
            for name, _, _ in u.clauses:
                if name and self.owner(name) is u and name not in names:
                    names.append(name)
        return names

    def clauses_of(self, name):
        u = self.owner(name)
        if u is None:
            return []
        return [u.text[s:e] for n, s, e in u.clauses if n == name]


# ---------------------------------------------------------------------------
# The interpreter, through pipes.

# The number of the read system call, as /proc/PID/syscall shows it.
READ_SYSCALL = {
    "x86_64": 0, "amd64": 0, "aarch64": 63, "arm64": 63, "riscv64": 63,
    "loongarch64": 63, "i386": 3, "i686": 3, "armv7l": 3, "armv6l": 3,
    "ppc64le": 3, "ppc64": 3, "s390x": 3,
}.get(platform.machine().lower())


class Interpreter:
    """One interpreter process. Its output is read as it comes; the text
    after the last line end is held back (it may be a prompt the front end
    shows itself) until the interpreter waits, or until it has stood for a
    moment while the interpreter goes on."""

    HOLD = 0.3  # seconds a partial line is held while the interpreter runs
    HOLD_SIZE = 8192  # characters of a partial line held at most
    PROMPT_SIZE = 1024  # of which the end is still held, as it may be a prompt

    def __init__(self, quarvel, cwd):
        self.proc = subprocess.Popen(
            [quarvel], cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, bufsize=0, start_new_session=True,
            preexec_fn=_default_signals)
        self.out = self.proc.stdout.fileno()
        os.set_blocking(self.out, False)
        self.decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self.line = ""  # the current line, all of it
        self.held = ""  # its end not yet written
        self.held_since = 0.0  # since when
        self.last_line = ""  # the line before it
        self.swallow_newline = False
        self.input_closed = False
        self.input_ended = False  # the kernel gave the end of input to a read
        self.ended = None  # the exit status once it has ended
        self.started = False  # it has come to its first prompt
        self.use_syscall = READ_SYSCALL is not None

    def alive(self):
        return self.ended is None

    def send(self, text):
        if self.input_closed:
            return
        try:
            self.proc.stdin.write(text.encode("utf-8"))
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            pass

    def close_input(self):
        if not self.input_closed:
            self.input_closed = True
            try:
                self.proc.stdin.close()
            except OSError:
                pass

    def interrupt(self):
        if self.ended is None:
            try:
                os.kill(self.proc.pid, signal.SIGINT)
            except OSError:
                pass

    def kill(self):
        if self.ended is None:
            try:
                self.proc.kill()
            except OSError:
                pass
            self.ended = self.proc.wait()
        self.close_input()
        try:
            self.proc.stdout.close()
        except OSError:
            pass

    def stop(self):
        """Ends the session as the end of input at the prompt does, which
        writes out every file the session has open; killed if it lingers."""
        if self.ended is not None:
            return
        self.close_input()
        deadline = time.monotonic() + 3
        while self.ended is None and time.monotonic() < deadline:
            self._read(0.05, lambda text: None)
        self.kill()

    def _waits_for_input(self):
        pid = self.proc.pid
        if self.use_syscall:
            try:
                with open("/proc/%d/syscall" % pid) as f:
                    fields = f.read().split()
                if not fields or fields[0] == "running":
                    return False
                return int(fields[0]) == READ_SYSCALL and int(fields[1], 16) == 0
            except (OSError, ValueError, IndexError):
                self.use_syscall = False
        try:
            with open("/proc/%d/wchan" % pid) as f:
                wchan = f.read()
            with open("/proc/%d/stat" % pid) as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            return state == "S" and "pipe" in wchan
        except (OSError, IndexError):
            return None  # unknown: the caller goes by the text

    def _take(self, text, write):
        if self.swallow_newline and text:
            if text[0] == "\n":
                text = text[1:]
                self.last_line = self.line
                self.line = ""
                self.held = ""
            self.swallow_newline = False
        if not text:
            return
        cut = text.rfind("\n")
        if cut < 0:
            if not self.held:
                self.held_since = time.monotonic()
            self.line += text
            self.held += text
            if len(self.held) > self.HOLD_SIZE:
                # A long line without its end (a runaway writing on one
                # line): what cannot be a prompt is shown at once.
                write(self.held[:-self.PROMPT_SIZE])
                self.held = self.held[-self.PROMPT_SIZE:]
                self.held_since = time.monotonic()
            if len(self.line) > 2 * self.HOLD_SIZE:
                # Only its start and end tell what is waited for.
                self.line = self.line[:self.PROMPT_SIZE] + self.line[-self.HOLD_SIZE:]
            return
        lines = (self.line + text[:cut]).split("\n")
        self.last_line = lines[-1]
        write(self.held + text[:cut + 1])
        self.line = text[cut + 1:]
        self.held = self.line
        self.held_since = time.monotonic()

    def _read(self, timeout, write):
        """Reads what is there within timeout; True when something came."""
        try:
            ready, _, _ = select.select([self.out], [], [], timeout)
        except InterruptedError:
            return False
        if not ready:
            return False
        try:
            data = os.read(self.out, 65536)
        except BlockingIOError:
            return False
        if data == b"":
            self._take(self.decoder.decode(b"", final=True), write)
            self.ended = self.proc.wait()
            self.close_input()
            return True
        self._take(self.decoder.decode(data), write)
        return True

    def wait(self, write, idle=None):
        """Writes the output as it comes until the interpreter waits for
        input ("input") or has ended ("ended"); idle() is called whenever
        no output came for a moment. The held text stays in self.held for
        the caller."""
        pause = 0.001
        quiet_since = time.monotonic()
        while self.ended is None:
            if self._read(pause, write):
                pause = 0.001
                quiet_since = time.monotonic()
                if (self.held and quiet_since - self.held_since > self.HOLD
                        and not self._prompt_held()):
                    write(self.held)  # a line that grows for a while
                    self.held = ""
                continue
            if idle is not None:
                idle()
            waiting = self._waits_for_input()
            if waiting is None:
                waiting = (time.monotonic() - quiet_since > 0.5
                           and classify(self.line, self.last_line) != "read")
            if waiting:
                while self._read(0, write):  # what it wrote before it waited
                    if self.ended is not None:
                        break
                if self.ended is None:
                    return "input"
            elif (self.held and time.monotonic() - quiet_since > self.HOLD
                  and not self._prompt_held()):
                write(self.held)
                self.held = ""
            pause = min(pause * 2, 0.05)
        return "ended"

    def _prompt_held(self):
        # A prompt stays held however long the interpreter takes to wait
        # after writing it (on a busy machine).
        return classify(self.line, self.last_line) not in ("read", "return")

    def typed(self, echo):
        """After an answer: the line the terminal would show ends (the
        held prompt and the echo have been written by the caller)."""
        self.last_line = self.line + echo
        self.line = ""
        self.held = ""


try:
    _LIBC = ctypes.CDLL(None, use_errno=True)
except OSError:
    _LIBC = None
PR_SET_PDEATHSIG = 1


def _default_signals():
    # The kernel's own handling of SIGINT must not be inherited: an
    # interpreter started with SIGINT ignored would keep it ignored.
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    # The interpreter runs in a session of its own, out of reach of the
    # signals Jupyter sends the kernel's process group: should the kernel
    # be killed, SIGTERM ends the interpreter too (its files written out),
    # rather than leave a runaway query running.
    if _LIBC is not None and sys.platform.startswith("linux"):
        _LIBC.prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


TRACE_PORT = re.compile(r"^( Call | Exit |\.\.\.exit | Redo | Again )")


def classify(line, last_line):
    """What the interpreter waits for, from the line it waits on."""
    if line.endswith("?-"):
        return "query"
    if line.endswith("More ?"):
        return "more"
    if line.endswith("Stack dump?(y/n)"):
        return "yesno"
    if line == "" and last_line == "Press Return":
        return "return"
    if TRACE_PORT.match(line) or line.endswith("retype your command:"):
        return "key"
    return "read"


# ---------------------------------------------------------------------------
# Running cells.

BANNER = ("QUARVEL ", "by Ostravin", "quarvel.inf missing using default configuration",
          "Can't load quarvel.ini")


class Outcome:
    def __init__(self, status="ok", ename="", evalue=""):
        self.status = status
        self.ename = ename
        self.evalue = evalue


class Session:
    """The kernel's interpreter and program. run_cell runs one cell."""

    def __init__(self, quarvel, cwd=None):
        self.quarvel = quarvel
        self.cwd = cwd or os.getcwd()
        self.tmp = tempfile.mkdtemp(prefix="quarvel-kernel-")
        if '"' in self.tmp or "/*" in self.tmp:
            # The folder is named inside a string of a query: no quote there,
            # and nothing that would open a comment.
            os.rmdir(self.tmp)
            self.tmp = tempfile.mkdtemp(prefix="quarvel-kernel-", dir="/tmp")
        atexit.register(self.close)
        self.program = Program()
        self.interp = None
        self.queries_run = 0  # queries run on the interpreter since it started
        self.asking = None  # the kind of answer the front end is asked for
        self.runs = 0

    def close(self):
        if self.interp is not None:
            self.interp.stop()
            self.interp = None
        shutil.rmtree(self.tmp, ignore_errors=True)

    # -- the dialogue -------------------------------------------------------

    def _dialogue(self, front, answers, write):
        """Answers what the interpreter asks until it is back at "?-" (True)
        or has ended (False). The "?-" itself is held back."""
        interp = self.interp
        shown = 0
        idle = getattr(front, "idle", None)
        while True:
            if interp.wait(write, idle) == "ended":
                if interp.held:
                    write(interp.held)
                    interp.held = ""
                return False
            kind = classify(interp.line, interp.last_line)
            held = interp.held
            if kind == "query":
                if len(held) > 2:
                    write(held[:-2])
                interp.held = "?-"
                interp.held_since = time.monotonic()
                return True
            if kind == "return":
                interp.send("\n")
                continue
            if kind in ("more", "yesno"):
                # More ? takes y up to the cell's limit of answers; the
                # stack dump's question is answered n.
                shown += kind == "more"
                answer = self._ask(front, held, kind)
                if answer is None:
                    answer = "y" if kind == "more" and shown < answers else "n"
                    self._echo(write, held, answer + "\n")
                interp.typed(answer)
                interp.send(answer + "\n")
            elif kind == "key":
                answer = self._ask(front, held, "key")
                if answer is None:
                    key = "\n"  # Enter: the next step, without waiting
                    self._echo(write, held, "")
                else:
                    key = answer[:1] or "\n"
                    interp.swallow_newline = True  # the front end ended the line
                interp.typed("" if key == "\n" else key)
                interp.send(key)
            else:
                answer = self._ask(front, held, "read")
                if answer is None:
                    write(held)
                    interp.typed("")
                    interp.input_ended = True
                    interp.close_input()
                    front.note("No input can be typed here: the read gets the end of input, "
                               "and the session ends at the next prompt.")
                else:
                    interp.typed(answer)
                    interp.send(answer + "\n")

    def _ask(self, front, prompt, kind):
        self.asking = kind  # what an interrupt finds the interpreter waiting for
        try:
            answer = front.ask(prompt)
        except Exception:  # the front end cannot ask after all
            answer = None
        self.asking = None
        return answer

    @staticmethod
    def _echo(write, held, echo):
        write(held + echo)

    # -- starting an interpreter ---------------------------------------------

    def _start(self, program, front, current=None):
        """A fresh interpreter that consults program's units in order; the
        messages of the unit current are written, the others' are not (they
        were shown when their cell ran). Returns (True, None), or (False,
        why) when the interpreter ended or the consult of current failed."""
        if self.interp is not None:
            self.interp.stop()
        self.interp = Interpreter(self.quarvel, self.cwd)
        self.queries_run = 0
        start_text = []
        if not self._dialogue(_NoFront(), 1, start_text.append):
            return False, ("the interpreter ended as it started (exit status %d): %s"
                           % (self.interp.ended, self._startup_text(start_text).strip()))
        self.interp.started = True
        text = self._startup_text(start_text)
        if text:
            front.write(text)
        for unit in program.units:
            path = os.path.join(self.tmp, unit.label + ".qv")
            with open(path, "w", encoding="utf-8") as f:
                f.write(program.text_of(unit) + "\n")
            self.interp.held = ""
            self.interp.send('(consult "%s")\n' % path)
            said = []
            alive = self._dialogue(_NoFront(), 1, said.append)
            text = "".join(said).replace(self.tmp + os.sep, "")
            if unit is current:
                # A message (a parse error, which still answers yes) or No.
                failed = not alive or text != "yes\n"
                if text.endswith("yes\n"):
                    text = text[:-4]
                elif text.endswith("No\n"):
                    text = text[:-3]
                if text:
                    front.write(text)
                if failed:
                    return False, ("the interpreter ended while it consulted the cell "
                                   "(exit status %d)" % self.interp.ended
                                   if not alive else "the consult reported an error")
            elif not alive:
                return False, ("the interpreter ended while it consulted %s (exit status %d)"
                               % (unit.label, self.interp.ended))
        return True, None

    @staticmethod
    def _startup_text(parts):
        lines = "".join(parts).split("\n")
        kept = [l for l in lines if not l.startswith(BANNER)]
        return "\n".join(kept)

    def restart(self, front, why):
        ok, trouble = self._start(self.program, front)
        front.note(why + " A fresh interpreter was started and the program cells "
                   "consulted again: what queries consulted or asserted is gone.")
        if not ok:
            front.note(trouble)

    # -- cells --------------------------------------------------------------

    def run_cell(self, code, front, cell_id=None, number=None):
        """Runs a cell; number names its program file (cell-N.qv) in the
        interpreter's messages, by default the count of cells run."""
        self.runs += 1
        try:
            cell = read_cell(code)
        except CellError as e:
            front.note(str(e))
            return Outcome("error", "CellError", str(e))
        answers = cell.answers or 10
        if cell.has_program:
            unit = Unit(cell_id, cell, "cell-%d" % (number or self.runs))
            program = self.program.copy()
            program.add(unit)
            lost = self.interp is not None and self.interp.alive() and self.queries_run > 0
            ok, trouble = self._start(program, front, current=unit)
            if not ok and not self.interp.started:
                front.note(trouble)
                return Outcome("error", "SessionEnded", trouble)
            if not ok:
                if self.interp.alive():
                    # The consult stopped at an error: the clauses before it
                    # stand, as consulting a file would leave them.
                    self.program = program
                    front.note("The consult stops at an error: the clauses after it are "
                               "not loaded, and the cell's queries are not run.")
                    return Outcome("error", "ConsultError", trouble)
                front.note(trouble[0].upper() + trouble[1:] + ": its clauses are not kept.")
                self._start(self.program, front)
                return Outcome("error", "ConsultError", trouble)
            self.program = program
            if lost:
                front.note("A fresh interpreter consulted the program cells: what earlier "
                           "queries consulted or asserted is gone.")
        elif self.interp is None or not self.interp.alive():
            ok, trouble = self._start(self.program, front)
            if not ok:
                front.note(trouble)
                return Outcome("error", "SessionEnded", trouble)
        for query in cell.queries:
            outcome = self.run_query(query, front, answers)
            if outcome.status != "ok":
                return outcome
            if not self.interp.alive():
                break
        return Outcome()

    def run_query(self, query, front, answers):
        interp = self.interp
        interp.held = ""
        front.write("?-" + query + "\n")
        interp.typed(query)
        interp.send(query + "\n")
        self.queries_run += 1
        try:
            back = self._dialogue(front, answers, front.write)
        except KeyboardInterrupt:
            return self.interrupted(front)
        if back:
            return Outcome()
        status = interp.ended
        if interp.input_ended and status == 0:
            self.restart(front, "The session ended at the end of input.")
            return Outcome()
        if status == 0:
            self.restart(front, "The session ended.")
            return Outcome()
        self.restart(front, "The session ended (exit status %d)." % status)
        return Outcome("error", "SessionEnded", "exit status %d" % status)

    def interrupted(self, front):
        interp = self.interp
        asking, self.asking = self.asking, None
        if asking in ("more", "key") and interp.alive():
            # Waiting for the answer to More ? or for a tracer key, where Ctrl-C
            # at a terminal abandons the query: the answer that does the same,
            # n or the tracer's a, keeps the session.
            front.write(interp.held + "\n")
            interp.typed("")
            if asking == "key":
                interp.swallow_newline = True
                interp.send("a")
            else:
                interp.send("n\n")
            try:
                back = self._dialogue(_NoFront(), 1, front.write)
            except KeyboardInterrupt:
                back = False
            if back:
                front.note("Interrupted: the query is abandoned.")
                return Outcome("error", "Interrupted", "the query is abandoned")
        interp.interrupt()
        deadline = time.monotonic() + 3
        sink = front.write
        try:
            while interp.alive() and time.monotonic() < deadline:
                if interp.wait(sink) == "input":
                    if classify(interp.line, interp.last_line) == "query":
                        # The interpreter abandoned the query and kept its session.
                        interp.held = "?-"
                        front.note("Interrupted: the query is abandoned.")
                        return Outcome("error", "Interrupted", "the query is abandoned")
                    interp.interrupt()
                    time.sleep(0.05)
        except KeyboardInterrupt:
            pass
        if interp.held:
            front.write(interp.held)
            interp.held = ""
        interp.kill()
        self.restart(front, "Interrupted. Away from a terminal, Ctrl-C ends the "
                     "interpreter's session.")
        return Outcome("error", "Interrupted", "the session was restarted")


class _NoFront:
    """The front end of the kernel's own queries (its consults): nothing is
    asked."""

    def write(self, text):
        pass

    def note(self, text):
        pass

    def ask(self, prompt):
        return None
