#!/usr/bin/env python3
"""Runs the interpreter under a pseudo-terminal.

Checks what a pipe cannot show: at a terminal the tracer takes its command
key at once, without Enter, and echoes it once; and the clock counts
hundredths of a second (two readings about a second apart differ by about
100).

Usage: terminal.py <interpreter binary>
"""
import os
import re
import select
import subprocess
import sys
import tempfile
import time

TIMEOUT = 10.0
# The working directory of a session: the default sizes, an empty start-up
# file and a small program.
FILES = {
    'quarvel.inf': '32000 32000 32000 32000 32000 32000 1000 1000\n',
    'quarvel.ini': '',
    'trace.pl': '((parent tom bob))\n((parent bob ann))\n',
}


def write_files(workdir, files=FILES):
    for name, text in files.items():
        with open(os.path.join(workdir, name), 'w') as f:
            f.write(text)


class Session:
    def __init__(self, binary, workdir):
        master, slave = os.openpty()
        self.master = master
        self.seen = b''
        self.proc = subprocess.Popen(
            [binary, 'trace.pl'], cwd=workdir, stdin=slave, stdout=slave,
            stderr=slave, start_new_session=True, close_fds=True)
        os.close(slave)

    def send(self, text):
        os.write(self.master, text.encode())

    def expect(self, pattern, timeout=TIMEOUT):
        """Reads until the regex matches the output after the last match."""
        deadline = time.monotonic() + timeout
        regex = re.compile(pattern.encode())
        while True:
            match = regex.search(self.seen)
            if match:
                before = self.seen[:match.start()]
                self.seen = self.seen[match.end():]
                return before, match
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError('no %r within %.0f s; output so far: %r'
                                     % (pattern, timeout, self.seen))
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.master, 4096)
                except OSError:
                    chunk = b''
                if not chunk:
                    raise AssertionError('output ended before %r: %r'
                                         % (pattern, self.seen))
                self.seen += chunk

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        os.close(self.master)


def check_one_key(s):
    s.expect(r'\?-')
    s.send('((trace) (parent tom X))\n')
    s.expect(re.escape(' Exit (trace)'))
    # Let the tracer switch the terminal to one-key reading before typing.
    time.sleep(0.5)
    s.send('n')  # no Enter: n ends tracing and the query goes on
    before, _ = s.expect(re.escape('yes\r\nX = bob\r\nMore ?'))
    if before != b'n\r\n':
        raise AssertionError('key not echoed exactly once: %r' % before)
    s.send('n\n')
    s.expect(r'\?-')


def check_clock(s):
    s.send('(clock A)\n')
    _, first = s.expect(r'A = (\d+)\r\n')
    s.expect(r'\?-')
    time.sleep(1.0)
    s.send('(clock B)\n')
    _, second = s.expect(r'B = (\d+)\r\n')
    s.expect(r'\?-')
    elapsed = int(second.group(1)) - int(first.group(1))
    if not 90 <= elapsed <= 300:
        raise AssertionError('clock advanced %d over one second' % elapsed)


def main():
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as workdir:
        write_files(workdir)
        s = Session(binary, workdir)
        try:
            check_one_key(s)
            check_clock(s)
            s.send('(quit)\n')
            s.expect(re.escape('Bye ...'))
            status = s.proc.wait(timeout=TIMEOUT)
            if status != 0:
                raise AssertionError('exit status %d' % status)
        finally:
            s.close()
    print('terminal session ok')


if __name__ == '__main__':
    main()
