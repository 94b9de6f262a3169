#!/usr/bin/env python3
"""Shows a transcript case as it appears on a terminal.

Runs the interpreter on a copy of a golden case folder under a
pseudo-terminal and types the case's `stdin` the way a person would: a
whole line while the interpreter reads lines, one key while the tracer
reads single keys. Input is typed only once the interpreter is waiting
for it (blocked reading its standard input), so the terminal's echo of
each line falls where it falls on a real screen. Prints the screen, line
ends as in a file, and exits with the interpreter's exit status.

Usage: screen.py <interpreter binary> <case folder>
"""
import os
import shutil
import sys
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                '..', 'pty'))
from ptyharness import (Session, case_input, copy_case,  # noqa: E402
                        read_count, waiting_for_input)

TIMEOUT = 20.0
END_OF_INPUT = b'\x04'  # the terminal's end-of-file key


def next_unit(master, typed):
    """The next piece to type: one key in one-key mode, else a line."""
    if not termios.tcgetattr(master)[3] & termios.ICANON:
        return typed[:1]
    end = typed.find(b'\n')
    return typed if end < 0 else typed[:end + 1]


def run(binary, case_dir):
    args, typed = case_input(case_dir)
    work = copy_case(case_dir)
    try:
        return converse(binary, args, work, typed)
    finally:
        shutil.rmtree(work)


def converse(binary, args, work, typed):
    # A terminal that cannot move its cursor: the line editor stays off and
    # the screen is the bare dialogue (tests/pty/editor.py checks the
    # editor's screens).
    s = Session([binary] + args, work, 'dumb', work)
    reads = 0
    deadline = time.monotonic() + TIMEOUT
    try:
        while time.monotonic() < deadline:
            try:
                if s.read(0.005):
                    continue
            except EOFError:
                break
            if s.proc.poll() is not None:
                break
            if waiting_for_input(s.pid, reads):
                # Past the typed text the keyboard gives end of input.
                reads = read_count(s.pid)
                unit = next_unit(s.master, typed) if typed else END_OF_INPUT
                typed = typed[len(unit):]
                os.write(s.master, unit)
        else:
            sys.stderr.write('screen.py: no end within %.0f s\n' % TIMEOUT)
    finally:
        s.close()
    return s.raw.replace(b'\r\n', b'\n'), s.proc.returncode


def main():
    screen, status = run(os.path.abspath(sys.argv[1]), sys.argv[2])
    sys.stdout.buffer.write(screen)
    sys.exit(status if status >= 0 else 1)


if __name__ == '__main__':
    main()
