#!/usr/bin/env python3
"""Ctrl-C and Ctrl-D at a terminal, under a pseudo-terminal that is the
interpreter's controlling terminal (so Ctrl-C raises SIGINT).

Ctrl-C abandons the running query, the More ? question and the tracer's key
alike: every open file is written out and the prompt comes back, the
session going on. Ctrl-D at a tracer key acts as the end of input does
there: tracing stops and the query is abandoned. SIGTERM at a tracer key
gives the terminal back its line mode. All of it at a terminal without the
line editor (TERM=dumb) and, where the build has the editor, at one with it
(TERM=xterm), where the editor reads the lines and the More ? answer.

Usage: interrupt.py <interpreter binary>
"""
import os
import re
import termios
import threading
import time

from ptyharness import TIMEOUT, Session
from terminal import at_each_terminal, quit_session, start

LINES = 2000
WRITTEN = ''.join('(line %d)\n' % i for i in range(LINES + 1))
CTRL_C = '\x03'
CTRL_BACKSLASH = '\x1c'
FIFO_LINES = 20000


def answers(s):
    """The session answers a query (its prompt has been seen)."""
    s.send('(display alive)\n')
    s.expect(re.escape('alive'), timeout=TIMEOUT)
    s.prompt()


def interrupt(s, what, *not_after):
    """Ctrl-C brings the prompt back, with none of `not_after` shown before
    it, and the session goes on."""
    time.sleep(0.2)
    s.send(CTRL_C)
    before = s.prompt()
    if any(text in before for text in not_after):
        raise AssertionError('Ctrl-C %s: %r' % (what, before))
    answers(s)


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
    interrupt(s, 'in a running query')
    with open(path) as f:
        if f.read() != WRITTEN:
            raise AssertionError('c.txt not complete after Ctrl-C')


def check_prompt(s):
    """Ctrl-C while a query of several lines is typed, inside a comment:
    the query is dropped and the session goes on."""
    s.send('(display (one\n')
    time.sleep(0.2)
    s.send('two /* a comment\n')
    interrupt(s, 'at the prompt', b'Fatal', b'Parse error')


def check_more(s):
    s.send('(gennum X 5)\n')
    s.expect(re.escape('X = 0\r\nMore ?'))
    interrupt(s, 'at More ?', b'X = 1', b'yes')


def check_tracer_key(s, key):
    s.send('((trace) (parent tom X))\n')
    s.expect(re.escape(' Exit (trace)'))
    time.sleep(0.5)  # the tracer has switched to one-key reading
    s.send(key)
    before = s.prompt()
    if b'X = bob' in before or b'Call' in before:
        raise AssertionError('the query went on after %r: %r' % (key, before))
    # Tracing is off again, and the terminal reads lines with echo.
    s.send('(parent tom X)\n')
    before, _ = s.expect(re.escape('X = bob'))
    if b'Call' in before:
        raise AssertionError('still tracing after %r: %r' % (key, before))
    s.send('n\n')
    s.prompt()


def check_terminated_at_key(binary, workdir, term, how):
    """SIGTERM, or Ctrl-\\ (SIGQUIT), while the tracer reads a key: files
    written out, the terminal's line mode and echo back, status 143 or 131."""
    s = start(binary, workdir, term)
    try:
        s.send('((tell "k.txt") (display kept) (tell "user") (trace) '
               '(parent tom X))\n')
        s.expect(re.escape(' Exit (trace)'))
        time.sleep(0.5)
        if how == 'SIGTERM':
            s.proc.terminate()
            want = 128 + 15
        else:
            s.send(CTRL_BACKSLASH)
            want = 128 + 3
        status = s.proc.wait(timeout=TIMEOUT)
        if status != want:
            raise AssertionError('%s at a key: exit status %d' % (how, status))
        lflag = termios.tcgetattr(s.master)[3]
        if not lflag & termios.ICANON or not lflag & termios.ECHO:
            raise AssertionError('%s: the tracer\'s raw mode left on' % how)
        with open(os.path.join(workdir, 'k.txt')) as f:
            if f.read() != 'kept':
                raise AssertionError('%s: k.txt not written out' % how)
    finally:
        s.close()


def check_fifo_write(s, workdir):
    """Ctrl-C while a write to a FIFO waits for its slow reader: the write
    goes on where it stopped, so the reader gets whole lines, and the file
    takes what is written to it later."""
    path = os.path.join(workdir, 'f.fifo')
    os.mkfifo(path)
    got = []
    reading = threading.Event()

    def reader():
        with open(path, 'rb') as f:
            reading.wait()
            got.append(f.read())
    t = threading.Thread(target=reader)
    t.start()
    try:
        # Far more than the FIFO holds: the write waits for the reader.
        s.send('((tell "f.fifo") (gennum I %d) (display (line I)) nl '
               '(ileq %d I) (tell "user") (display written) nl)\n'
               % (FIFO_LINES, FIFO_LINES))
        time.sleep(0.5)
        s.send(CTRL_C)
        time.sleep(0.2)
        reading.set()
        before = s.prompt()
        s.send('((tell "f.fifo") (display (line later)) nl (told))\n')
        before += s.prompt()
    finally:
        reading.set()
        t.join(TIMEOUT)
    if b"can't write" in before:
        raise AssertionError('Ctrl-C broke the FIFO: %r' % before)
    # The query stops between two goals: after a line, or after a term.
    text = got[0].decode() if got else ''
    later = '(line later)\n'
    first = text[:-len(later)]
    full = ''.join('(line %d)\n' % i for i in range(FIFO_LINES + 1))
    if (not text.endswith(later) or not full.startswith(first)
            or not first.endswith((')', '\n')) or len(first) < 65536):
        raise AssertionError('the FIFO got %d bytes: %r ... %r'
                             % (len(text), text[:30], text[-60:]))


def check_nonblocking(binary, workdir, term):
    """A terminal left non-blocking: Ctrl-C at the prompt still drops the
    line typed, and SIGTERM while the prompt waits ends the session."""
    s = Session([binary, 'trace.pl'], workdir, term, workdir, nonblocking=True)
    try:
        s.prompt()
        s.send('(display (one')
        interrupt(s, 'at the prompt of a non-blocking terminal')
        time.sleep(0.2)
        s.proc.terminate()
        status = s.proc.wait(timeout=TIMEOUT)
        if status != 128 + 15:
            raise AssertionError('SIGTERM, non-blocking: status %d' % status)
    finally:
        s.close()


def check_session(binary, workdir, term):
    s = start(binary, workdir, term)
    try:
        check_running_query(s, workdir)
        check_prompt(s)
        check_more(s)
        check_tracer_key(s, CTRL_C)
        check_tracer_key(s, '\x04')
        check_fifo_write(s, workdir)
        quit_session(s)
    finally:
        s.close()
    check_terminated_at_key(binary, workdir, term, 'SIGTERM')
    check_terminated_at_key(binary, workdir, term, 'Ctrl-\\')
    check_nonblocking(binary, workdir, term)


if __name__ == '__main__':
    at_each_terminal(check_session, 'interrupts at the terminal')
