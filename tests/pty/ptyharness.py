"""Drives the interpreter the way a person at a terminal does, for the
terminal tests and the tools that show transcript cases.

  write_files(folder, files)   the files of a working folder (FILES: the
                               default sizes and an empty start-up file)
  Session(argv, cwd, term)     the program under a pseudo-terminal 24 by
                               WIDTH that is its controlling terminal (Ctrl-C
                               raises SIGINT), TERM as given, HOME as given
                               or none; send, expect a pattern, settle until
                               quiet, prompt, finish, the screen
  editor_terms(binary)         the TERMs to run a session under: 'dumb'
                               (no line editor) and, where the build has the
                               editor, 'xterm' (through it)
  Screen                       renders carriage returns, back spaces and
                               cursor codes into the lines a person sees
  expect_lines(screen, lines)  those lines on the screen, in one piece
  waiting_for_input(pid, n)    the process is blocked reading its standard
                               input, having read since its n-th read call
  copy_case, case_input        a scratch copy of a transcript case folder;
                               its arguments and typed input
"""
import fcntl
import os
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

TIMEOUT = 10.0
WIDTH = 80
PROMPT = r'\?-'
# A working folder: the default sizes and an empty start-up file.
FILES = {
    'quarvel.inf': '32000 32000 32000 32000 32000 32000 1000 1000\n',
    'quarvel.ini': '',
}


def write_files(folder, files):
    for name, text in files.items():
        with open(os.path.join(folder, name), 'w') as f:
            f.write(text)


def environment(term, home):
    """The environment of a session on a UTF-8 terminal of type `term`,
    HOME `home` (None: no HOME)."""
    env = {k: v for k, v in os.environ.items()
           if k not in ('HOME', 'LC_ALL', 'LC_CTYPE')}
    env['TERM'] = term
    env['LANG'] = 'C.UTF-8'
    if home is not None:
        env['HOME'] = home
    return env


def take_terminal():
    # Runs in the child, after it has started a session of its own: the
    # pseudo-terminal becomes its controlling terminal.
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class Session:
    """The program `argv` under a pseudo-terminal. `raw` holds all it has
    written; expect() reads on from the end of the last match."""

    def __init__(self, argv, cwd, term, home=None, nonblocking=False):
        master, slave = os.openpty()
        if nonblocking:  # the terminal as a program may leave it
            os.set_blocking(slave, False)
        fcntl.ioctl(master, termios.TIOCSWINSZ,
                    struct.pack('HHHH', 24, WIDTH, 0, 0))
        self.proc = subprocess.Popen(
            argv, cwd=cwd, stdin=slave, stdout=slave, stderr=slave,
            env=environment(term, home), start_new_session=True,
            close_fds=True, preexec_fn=take_terminal)
        os.close(slave)
        self.pid, self.master = self.proc.pid, master
        # At a terminal that can move its cursor the line editor may draw
        # the prompt again.
        self.redraws = term != 'dumb'
        self.raw = b''
        self.seen = 0  # where expect() looks on from

    def read(self, timeout):
        """Reads what has come within `timeout` s: False when nothing has;
        EOFError at the end of the output."""
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            chunk = os.read(self.master, 4096)
        except OSError:
            chunk = b''
        if not chunk:
            raise EOFError
        self.raw += chunk
        return True

    def send(self, text):
        os.write(self.master, text.encode('latin-1'))

    def expect(self, pattern, timeout=TIMEOUT):
        """Reads until the regex matches the output after the last match;
        the output before the match, and the match."""
        deadline = time.monotonic() + timeout
        regex = re.compile(pattern.encode('latin-1'))
        while True:
            match = regex.search(self.raw, self.seen)
            if match:
                before = self.raw[self.seen:match.start()]
                self.seen = match.end()
                return before, match
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError('no %r within %.0f s; output so far: %r'
                                     % (pattern, timeout, self.unmatched()))
            try:
                self.read(left)
            except EOFError:
                raise AssertionError('output ended before %r: %r'
                                     % (pattern, self.unmatched()))

    def unmatched(self):
        """The output after the last match, its end when it is long."""
        return self.raw[max(self.seen, len(self.raw) - 600):]

    def settle(self, quiet=0.3):
        """Reads until the program has written nothing for `quiet` s."""
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            try:
                if not self.read(quiet):
                    return
            except EOFError:
                return
        raise AssertionError('output never settled: %r' % self.raw[-300:])

    def prompt(self):
        """Reads up to the prompt and past all written with it (the line
        editor draws it again at once); the output before the prompt."""
        before, _ = self.expect(PROMPT)
        if self.redraws:
            self.settle(0.15)
            self.seen = len(self.raw)
        return before

    def type(self, *keys):
        """Types each key or line once the output of the last has settled."""
        for k in keys:
            self.send(k)
            self.settle()

    def finish(self, keep_open=False):
        """Waits for the end of the program; its exit status."""
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            try:
                self.read(0.1)
            except EOFError:
                pass
            status = self.proc.poll()
            if status is not None:
                if not keep_open:
                    self.close()
                return status
        self.close()
        raise AssertionError('no end; output: %r' % self.raw[-300:])

    def close(self):
        if self.master is None:
            return
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        os.close(self.master)
        self.master = None

    def screen(self):
        s = Screen()
        s.feed(self.raw)
        return s.text()


def editor_terms(binary):
    """'dumb', and 'xterm' where the build has the line editor: the editor
    shows itself by cursor codes at the first prompt."""
    with tempfile.TemporaryDirectory() as folder:
        write_files(folder, FILES)
        s = Session([binary], folder, 'xterm', folder)
        try:
            s.prompt()
            return ['dumb', 'xterm'] if b'\x1b' in s.raw else ['dumb']
        finally:
            s.close()


class Screen:
    """The lines of a terminal WIDTH columns wide that never scrolls away,
    fed the bytes the program wrote."""

    CSI = re.compile(r'\x1b\[(\??)([0-9;]*)([@-~])')

    def __init__(self):
        self.lines = [[]]
        self.row = self.col = 0
        self.inserting = False

    def _line(self):
        while len(self.lines) <= self.row:
            self.lines.append([])
        line = self.lines[self.row]
        while len(line) < self.col:
            line.append(' ')
        return line

    def _put(self, ch):
        if self.col >= WIDTH:  # the terminal wraps before the next character
            self.row += 1
            self.col = 0
        line = self._line()
        if self.inserting:
            line.insert(self.col, ch)
            del line[WIDTH:]
        elif self.col < len(line):
            line[self.col] = ch
        else:
            line.append(ch)
        self.col += 1

    def _csi(self, private, params, final):
        n = int(params.split(';')[0]) if params.split(';')[0] else None
        count = n or 1
        line = self._line()
        if private:
            return  # modes such as bracketed paste
        if final == 'G':
            self.col = count - 1
        elif final == 'C':
            self.col += count
        elif final == 'D':
            self.col = max(0, self.col - count)
        elif final == 'A':
            self.row = max(0, self.row - count)
        elif final == 'B':
            self.row += count
        elif final == 'K':
            del line[self.col:]
        elif final == 'J':
            del line[self.col:]
            del self.lines[self.row + 1:]
        elif final == 'P':
            del line[self.col:self.col + count]
        elif final == '@':
            line[self.col:self.col] = [' '] * count
            del line[WIDTH:]
        elif final in 'hl' and params == '4':
            self.inserting = final == 'h'
        elif final == 'H':
            self.row = max(0, len(self.lines) - 24) + (count - 1)
            self.col = 0
        # Other codes (colours, the bell) change nothing that is checked.

    def feed(self, data):
        text = data.decode('latin-1')
        i = 0
        while i < len(text):
            ch = text[i]
            if ch == '\x1b':
                m = self.CSI.match(text, i)
                if m:
                    self._csi(m.group(1), m.group(2), m.group(3))
                    i = m.end()
                    continue
                i += 2  # a two-character escape
                continue
            if ch == '\r':
                self.col = 0
            elif ch == '\n':
                self.row += 1
            elif ch == '\b':
                self.col = max(0, self.col - 1)
            elif ch >= ' ':
                self._put(ch)
            i += 1

    def text(self):
        return [''.join(line).rstrip() for line in self.lines]


def expect_lines(screen, wanted, what):
    """`wanted` appears in `screen` as consecutive lines."""
    n = len(wanted)
    for k in range(len(screen) - n + 1):
        if screen[k:k + n] == wanted:
            return
    raise AssertionError('%s: lines %r not on the screen:\n%s'
                         % (what, wanted, '\n'.join(screen)))


def waiting_for_input(pid, reads_before):
    """True when the process has finished a read since the last input and is
    now blocked in read on its standard input."""
    try:
        with open('/proc/%d/io' % pid) as f:
            io = dict(line.split(': ') for line in f.read().splitlines())
        with open('/proc/%d/syscall' % pid) as f:
            call = f.read().split()
        with open('/proc/%d/stat' % pid) as f:
            state = f.read().rsplit(')', 1)[1].split()[0]
    except PermissionError:
        sys.exit('%s: cannot read /proc/%d/syscall; the checks need it'
                 % (os.path.basename(sys.argv[0]), pid))
    except (OSError, ValueError):
        return False
    return (int(io['syscr']) > reads_before and state == 'S'
            and len(call) > 1 and call[0] == '0' and int(call[1], 16) == 0)


def read_count(pid):
    with open('/proc/%d/io' % pid) as f:
        for line in f:
            if line.startswith('syscr:'):
                return int(line.split()[1])
    return 0


# The files of a transcript case folder that are the case, not its program.
CASE_ONLY = {'expected', 'status', 'stderr', 'stdin', 'args', 'after'}


def copy_case(case_dir):
    """A scratch folder holding the case's program files (the caller
    removes it)."""
    work = tempfile.mkdtemp()
    for name in os.listdir(case_dir):
        if name in CASE_ONLY:
            continue
        src = os.path.join(case_dir, name)
        (shutil.copytree if os.path.isdir(src) else shutil.copy)(
            src, os.path.join(work, name))
    return work


def case_input(case_dir):
    """The case's arguments and its standard input (bytes)."""
    args = []
    if os.path.exists(os.path.join(case_dir, 'args')):
        with open(os.path.join(case_dir, 'args')) as f:
            args = f.read().splitlines()
    with open(os.path.join(case_dir, 'stdin'), 'rb') as f:
        return args, f.read()
