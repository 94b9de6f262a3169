#!/usr/bin/env python3
"""Runs the interpreter under a pseudo-terminal.

Checks what a pipe cannot show: at a terminal the tracer takes its command
key at once, without Enter, and echoes it once; and the clock counts
hundredths of a second (two readings about a second apart differ by about
100). The session runs at a terminal without the line editor (TERM=dumb)
and, where the build has the editor, at one with it (TERM=xterm).

Usage: terminal.py <interpreter binary>
"""
import os
import re
import sys
import tempfile
import time

from ptyharness import FILES, TIMEOUT, Session, editor_terms, write_files

# The program the session traces.
PROGRAM = {'trace.pl': '((parent tom bob))\n((parent bob ann))\n'}


def start(binary, workdir, term):
    """A session on trace.pl at a terminal of type `term`, at its prompt."""
    s = Session([binary, 'trace.pl'], workdir, term, workdir)
    s.prompt()
    return s


def quit_session(s):
    s.send('(quit)\n')
    s.expect(re.escape('Bye ...'))
    status = s.proc.wait(timeout=TIMEOUT)
    if status != 0:
        raise AssertionError('exit status %d' % status)


def check_one_key(s):
    s.send('((trace) (parent tom X))\n')
    s.expect(re.escape(' Exit (trace)'))
    # Let the tracer switch the terminal to one-key reading before typing.
    time.sleep(0.5)
    s.send('n')  # no Enter: n ends tracing and the query goes on
    before, _ = s.expect(re.escape('yes\r\nX = bob\r\nMore ?'))
    if before != b'n\r\n':
        raise AssertionError('key not echoed exactly once: %r' % before)
    s.send('n\n')
    s.prompt()


def check_clock(s):
    s.send('(clock A)\n')
    _, first = s.expect(r'A = (\d+)\r\n')
    s.prompt()
    time.sleep(1.0)
    s.send('(clock B)\n')
    _, second = s.expect(r'B = (\d+)\r\n')
    s.prompt()
    elapsed = int(second.group(1)) - int(first.group(1))
    if not 90 <= elapsed <= 300:
        raise AssertionError('clock advanced %d over one second' % elapsed)


def check_session(binary, workdir, term):
    s = start(binary, workdir, term)
    try:
        check_one_key(s)
        check_clock(s)
        quit_session(s)
    finally:
        s.close()


def at_each_terminal(check, what):
    """check(binary, folder, term) in a fresh working folder at each kind
    of terminal."""
    binary = os.path.abspath(sys.argv[1])
    for term in editor_terms(binary):
        with tempfile.TemporaryDirectory() as workdir:
            write_files(workdir, {**FILES, **PROGRAM})
            try:
                check(binary, workdir, term)
            except AssertionError as e:
                raise AssertionError('TERM=%s: %s' % (term, e)) from e
        print('%s ok, TERM=%s' % (what, term))


if __name__ == '__main__':
    at_each_terminal(check_session, 'terminal session')
