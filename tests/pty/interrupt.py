#!/usr/bin/env python3
"""Ctrl-C and Ctrl-D at a terminal, under a pseudo-terminal that is the
interpreter's controlling terminal (so Ctrl-C raises SIGINT).

Ctrl-C abandons the running query, the More ? question and the tracer's key
alike: every open file is written out and the prompt comes back, the
session going on. Ctrl-D at a tracer key acts as the end of input does
there: tracing stops and the query is abandoned. SIGTERM at a tracer key
gives the terminal back its line mode.

Usage: interrupt.py <interpreter binary>
"""
import fcntl
import os
import re
import subprocess
import sys
import tempfile
import termios
import time

from terminal import TIMEOUT, Session, write_files

LINES = 2000
WRITTEN = ''.join('(line %d)\n' % i for i in range(LINES + 1))


class ControllingSession(Session):
    def __init__(self, binary, workdir):
        master, slave = os.openpty()
        self.master = master
        self.seen = b''

        def take_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        # A new session, whose controlling terminal the pty becomes.
        self.proc = subprocess.Popen(
            [binary, 'trace.pl'], cwd=workdir, stdin=slave, stdout=slave,
            stderr=slave, start_new_session=True, close_fds=True,
            preexec_fn=take_terminal)
        os.close(slave)


def answers(s):
    """The session answers a query (its prompt has been seen)."""
    s.send('(display alive)\n')
    s.expect(re.escape('alive'), timeout=TIMEOUT)
    s.expect(r'\?-')


def check_running_query(s, workdir):
    path = os.path.join(workdir, 'c.txt')
    s.send('((tell "c.txt") (gennum I %d) (display (line I)) nl (ileq %d I) '
           '(tell "user") (display looping) nl (repeat) fail)\n'
           % (LINES, LINES))
    s.expect(re.escape('looping'))
    time.sleep(0.2)
    with open(path) as f:
        if f.read() == WRITTEN:
            raise AssertionError('c.txt complete before Ctrl-C: no proof')
    s.send('\x03')
    s.expect(r'\?-')
    answers(s)
    with open(path) as f:
        if f.read() != WRITTEN:
            raise AssertionError('c.txt not complete after Ctrl-C')


def check_prompt(s):
    """Ctrl-C while a query of several lines is typed, inside a comment:
    the query is dropped and the session goes on."""
    s.send('(display (one\n')
    time.sleep(0.2)
    s.send('two /* a comment\n')
    time.sleep(0.2)
    s.send('\x03')
    before, _ = s.expect(r'\?-')
    if b'Fatal' in before or b'Parse error' in before:
        raise AssertionError('Ctrl-C at the prompt: %r' % before)
    answers(s)


def check_more(s):
    s.send('(gennum X 5)\n')
    s.expect(re.escape('X = 0\r\nMore ?'))
    time.sleep(0.2)
    s.send('\x03')
    before, _ = s.expect(r'\?-')
    if b'X = 1' in before or b'yes' in before:
        raise AssertionError('More ? went on after Ctrl-C: %r' % before)
    answers(s)


def check_tracer_key(s, key):
    s.send('((trace) (parent tom X))\n')
    s.expect(re.escape(' Exit (trace)'))
    time.sleep(0.5)  # the tracer has switched to one-key reading
    s.send(key)
    before, _ = s.expect(r'\?-')
    if b'X = bob' in before or b'Call' in before:
        raise AssertionError('the query went on after %r: %r' % (key, before))
    # Tracing is off again, and the terminal reads lines with echo.
    s.send('(parent tom X)\n')
    before, _ = s.expect(re.escape('X = bob'))
    if b'Call' in before:
        raise AssertionError('still tracing after %r: %r' % (key, before))
    s.send('n\n')
    s.expect(r'\?-')


def check_terminated_at_key(binary, workdir):
    """SIGTERM while the tracer reads a key: files written out, the
    terminal's line mode and echo back, status 143."""
    s = ControllingSession(binary, workdir)
    try:
        s.expect(r'\?-')
        s.send('((tell "k.txt") (display kept) (tell "user") (trace) '
               '(parent tom X))\n')
        s.expect(re.escape(' Exit (trace)'))
        time.sleep(0.5)
        s.proc.terminate()
        status = s.proc.wait(timeout=TIMEOUT)
        if status != 128 + 15:
            raise AssertionError('SIGTERM at a key: exit status %d' % status)
        lflag = termios.tcgetattr(s.master)[3]
        if not lflag & termios.ICANON or not lflag & termios.ECHO:
            raise AssertionError('the tracer\'s raw mode left on')
        with open(os.path.join(workdir, 'k.txt')) as f:
            if f.read() != 'kept':
                raise AssertionError('k.txt not written out')
    finally:
        s.close()


def main():
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as workdir:
        write_files(workdir)
        s = ControllingSession(binary, workdir)
        try:
            s.expect(r'\?-')
            check_running_query(s, workdir)
            check_prompt(s)
            check_more(s)
            check_tracer_key(s, '\x03')
            check_tracer_key(s, '\x04')
            s.send('(quit)\n')
            s.expect(re.escape('Bye ...'))
            status = s.proc.wait(timeout=TIMEOUT)
            if status != 0:
                raise AssertionError('exit status %d' % status)
        finally:
            s.close()
        check_terminated_at_key(binary, workdir)
    print('interrupts at the terminal ok')


if __name__ == '__main__':
    main()
