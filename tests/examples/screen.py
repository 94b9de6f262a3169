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
import select
import shutil
import subprocess
import sys
import tempfile
import termios
import time

TIMEOUT = 20.0
END_OF_INPUT = b'\x04'  # the terminal's end-of-file key
CASE_ONLY = {'expected', 'status', 'stderr', 'stdin', 'args', 'after'}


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
        sys.exit('screen.py: cannot read /proc/%d/syscall; the checks need it'
                 % pid)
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


def next_unit(master, typed):
    """The next piece to type: one key in one-key mode, else a line."""
    if not termios.tcgetattr(master)[3] & termios.ICANON:
        return typed[:1]
    end = typed.find(b'\n')
    return typed if end < 0 else typed[:end + 1]


def run(binary, case_dir):
    work = tempfile.mkdtemp()
    try:
        for name in os.listdir(case_dir):
            if name in CASE_ONLY:
                continue
            src = os.path.join(case_dir, name)
            (shutil.copytree if os.path.isdir(src) else shutil.copy)(
                src, os.path.join(work, name))
        args = []
        if os.path.exists(os.path.join(case_dir, 'args')):
            with open(os.path.join(case_dir, 'args')) as f:
                args = f.read().splitlines()
        with open(os.path.join(case_dir, 'stdin'), 'rb') as f:
            typed = f.read()
        return converse(binary, args, work, typed)
    finally:
        shutil.rmtree(work)


def converse(binary, args, work, typed):
    master, slave = os.openpty()
    # A terminal that cannot move its cursor: the line editor stays off and
    # the screen is the bare dialogue (tests/pty/editor.py checks the
    # editor's screens).
    env = dict(os.environ, TERM='dumb')
    proc = subprocess.Popen([binary] + args, cwd=work, stdin=slave,
                            stdout=slave, stderr=slave, env=env,
                            start_new_session=True, close_fds=True)
    os.close(slave)
    screen = b''
    reads = 0
    deadline = time.monotonic() + TIMEOUT
    try:
        while time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 0.005)
            if ready:
                try:
                    chunk = os.read(master, 4096)
                except OSError:
                    chunk = b''
                if not chunk:
                    break
                screen += chunk
                continue
            if proc.poll() is not None:
                break
            if waiting_for_input(proc.pid, reads):
                # Past the typed text the keyboard gives end of input.
                reads = read_count(proc.pid)
                unit = next_unit(master, typed) if typed else END_OF_INPUT
                typed = typed[len(unit):]
                os.write(master, unit)
        else:
            proc.kill()
            sys.stderr.write('screen.py: no end within %.0f s\n' % TIMEOUT)
    finally:
        if proc.poll() is None:
            proc.kill()
        status = proc.wait()
        os.close(master)
    return screen.replace(b'\r\n', b'\n'), status


def main():
    screen, status = run(os.path.abspath(sys.argv[1]), sys.argv[2])
    sys.stdout.buffer.write(screen)
    sys.exit(status if status >= 0 else 1)


if __name__ == '__main__':
    main()
