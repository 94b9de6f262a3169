#!/usr/bin/env python3
"""Prints a golden transcript case with its input and output interleaved.

Runs the interpreter as run_golden.sh does (a scratch copy of the case
folder, the case's `args`, `stdin` through a pipe), but hands it one line of
`stdin` at a time, only once it is blocked reading for more. Each line is
printed where it was read, after the output written before that read, as
it stands on the screen when the same text is typed. On a terminal the
typed text is shown in bold; -m marks it with a leading "> " on a line of
its own instead, for files and diffs.

The output part is the case's `expected` when the case passes; the script
says on standard error when it differs, and gives the exit status. Tracer
keys are read one line at a time here too, as they are from a pipe.

Usage: show_case.py [-m] [-b BINARY] CASE
  CASE    a case folder, or its name under tests/golden (e.g. io/see_tell)
  BINARY  the interpreter, default build/quarvel
"""
import argparse
import os
import select
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, 'pty'))
from ptyharness import (case_input, copy_case, read_count,  # noqa: E402
                        waiting_for_input)

TIMEOUT = 20.0


def case_folder(name):
    for folder in (os.path.join(HERE, 'golden', name), name):
        if os.path.isfile(os.path.join(folder, 'stdin')):
            return folder
    sys.exit('show_case.py: no case folder %s (with a stdin)' % name)


def drain(pipe, pieces):
    """Reads what the interpreter has written so far; False at its end."""
    while select.select([pipe], [], [], 0)[0]:
        chunk = os.read(pipe, 65536)
        if not chunk:
            return False
        pieces.append(('out', chunk))
    return True


def converse(binary, args, work, typed):
    """The pieces of the session in order, ('out' or 'in', bytes), and the
    exit status."""
    proc = subprocess.Popen([binary] + args, cwd=work, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = proc.stdout.fileno()
    pieces = []
    reads = 0
    lines = typed.splitlines(keepends=True)
    deadline = time.monotonic() + TIMEOUT
    open_output = True
    while open_output and time.monotonic() < deadline:
        if select.select([out], [], [], 0.005)[0]:
            open_output = drain(out, pieces)
            continue
        if proc.poll() is not None:
            open_output = drain(out, pieces)
            break
        if proc.stdin and waiting_for_input(proc.pid, reads):
            open_output = drain(out, pieces)
            reads = read_count(proc.pid)
            if lines:
                line = lines.pop(0)
                pieces.append(('in', line))
                proc.stdin.write(line)
                proc.stdin.flush()
            else:
                proc.stdin.close()
                proc.stdin = None
    try:
        # The output may end a moment before the process does.
        status = proc.wait(timeout=max(deadline - time.monotonic(), 1.0))
    except subprocess.TimeoutExpired:
        proc.kill()
        sys.stderr.write('show_case.py: no end within %.0f s\n' % TIMEOUT)
        status = proc.wait()
    return pieces, status


def show(pieces, marked, bold):
    write = sys.stdout.buffer.write
    at_line_start = True
    for kind, text in pieces:
        if kind == 'out':
            write(text)
        elif marked:
            write((b'' if at_line_start else b'\n') + b'> ' + text)
        elif bold:
            write(b'\x1b[1m' + text + b'\x1b[0m')
        else:
            write(text)
        at_line_start = text.endswith(b'\n')
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(
        description='Prints a golden case with input and output interleaved.')
    parser.add_argument('-m', action='store_true',
                        help='mark typed lines with "> " instead of bold')
    parser.add_argument('-b', default=os.path.join(HERE, '..', 'build',
                                                   'quarvel'),
                        help='the interpreter (default build/quarvel)')
    parser.add_argument('case')
    options = parser.parse_args()
    case_dir = case_folder(options.case)
    binary = os.path.abspath(options.b)
    args, typed = case_input(case_dir)
    work = copy_case(case_dir)
    try:
        pieces, status = converse(binary, args, work, typed)
    finally:
        shutil.rmtree(work)
    show(pieces, options.m, sys.stdout.isatty())
    output = b''.join(text for kind, text in pieces if kind == 'out')
    with open(os.path.join(case_dir, 'expected'), 'rb') as f:
        if output != f.read():
            sys.stderr.write('show_case.py: the output differs from '
                             'expected\n')
    want = 0
    if os.path.exists(os.path.join(case_dir, 'status')):
        with open(os.path.join(case_dir, 'status')) as f:
            want = int(f.read().strip() or 0)
    sys.stderr.write('exit status %d%s\n' % (
        status, '' if status == want else ', expected %d' % want))


if __name__ == '__main__':
    main()
