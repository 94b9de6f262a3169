#!/usr/bin/env python3
"""Faults under the interpreter: a system call on one file made to fail by
the preloaded library inject.cpp (a disk error on a write, a close or an
open), an input that cannot be read, and signals while a write or a read
waits on a console that takes nothing or is non-blocking. Each case says
what the session shows and what the files hold afterwards.

Usage: faults.py <interpreter binary> <libfault_inject.so>
"""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                '..', 'signals'))
from scratch import check, default_signals, failures  # noqa: E402
import scratch as scratch_files  # noqa: E402


def read(path):
    return scratch_files.read(path, binary=True)


def scratch(extra=None):
    return scratch_files.scratch('quarvel-faults-', extra)

TIMEOUT = 20.0
# How long an ending signal may take to end a session whose console or
# file takes nothing more.
END_BOUND = 3.0




def run(binary, d, typed, fault=None, stdin=None):
    """A whole session on `typed`, with the fault's settings: its output
    and exit status."""
    env = dict(os.environ)
    if fault:
        env.update(fault)
        env['LD_PRELOAD'] = SHIM
        # The sanitizers' runtime is loaded after the library then.
        env['ASAN_OPTIONS'] = (env.get('ASAN_OPTIONS', '') +
                               ':verify_asan_link_order=0').lstrip(':')
    r = subprocess.run([binary], cwd=d, input=None if stdin else typed.encode(),
                       stdin=stdin, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, env=env, timeout=TIMEOUT,
                       preexec_fn=default_signals)
    return r.stdout.decode('latin-1'), r.returncode


LOGGED = ('(logging "l.txt")\n'
          '((gennum I 300) (display (answer I)) nl (ileq 300 I))\n'
          '(display (after the failure))\n(quit)\n')


def check_log_write_error(binary):
    """A write to the log that fails: "can't write" once, and the log keeps
    only what it had before, with no hole and nothing read after it."""
    d = scratch()
    whole, _ = run(binary, d, LOGGED)
    full = read(os.path.join(d, 'l.txt'))
    d = scratch()
    out, status = run(binary, d, LOGGED, {'FAULT_CALL': 'write',
                                         'FAULT_PATH': '/l.txt',
                                         'FAULT_SKIP': '1'})
    log = read(os.path.join(d, 'l.txt'))
    check(out.count("can't write l.txt\n") == 1,
          "log write error: shown once: %r" % out[-300:])
    check(status == 0, 'log write error: status %d' % status)
    check(log is not None and full.startswith(log) and len(log) < len(full)
          and 'after the failure' not in log,
          'log write error: the log stops at the failure: %r' % log[-200:])
    check(out.replace("can't write l.txt\n", '') == whole,
          'log write error: the session goes on as without it')


def check_close_error(binary):
    """A close that fails (where a network file system reports a lost
    write) is a write error."""
    d = scratch()
    out, status = run(binary, d,
                      '((tell "t.txt") (display kept) (told))\n(quit)\n',
                      {'FAULT_CALL': 'fclose', 'FAULT_PATH': '/t.txt'})
    check("can't write t.txt\n" in out, 'close error: reported: %r' % out)
    check(read(os.path.join(d, 't.txt')) == 'kept', 'close error: t.txt')
    # A file still open at the end is closed, and its error shown, too.
    d = scratch()
    out, status = run(binary, d, '((tell "t.txt") (display kept) '
                      '(tell "user"))\n(quit)\n',
                      {'FAULT_CALL': 'fclose', 'FAULT_PATH': '/t.txt'})
    check(out.endswith("Bye ...\ncan't write t.txt\n") and status == 0,
          'close error at the end: %d %r' % (status, out[-60:]))


def check_interrupted_writes(binary):
    """A write a signal interrupts (EINTR) is carried on: nothing lost,
    nothing reported, for a file and for the log."""
    for name, text in (('t.txt', '((tell "t.txt") (display (several words)) '
                                 'nl (told))\n(quit)\n'),
                       ('l.txt', '(logging "l.txt")\n(display logged)\n'
                                 '(quit)\n')):
        d = scratch()
        whole, _ = run(binary, d, text)
        full = read(os.path.join(d, name))
        d = scratch()
        out, _ = run(binary, d, text, {'FAULT_CALL': 'write',
                                       'FAULT_PATH': '/' + name,
                                       'FAULT_ERRNO': '4', 'FAULT_TIMES': '3'})
        check(out == whole, 'EINTR on %s: %r' % (name, out))
        check(read(os.path.join(d, name)) == full,
              'EINTR on %s: the file complete' % name)


def check_unreadable_config(binary):
    """quarvel.inf that is there but cannot be opened or examined is not
    reported as missing."""
    for call in ('fopen', 'fstat'):
        d = scratch()
        out, status = run(binary, d, '(quit)\n', {'FAULT_CALL': call,
                                                 'FAULT_PATH': 'quarvel.inf'})
        check(out.startswith("can't read quarvel.inf\nQUARVEL"),
              'quarvel.inf, EIO on %s: %r' % (call, out[:80]))
    # A read that fails: the file opens as a regular file, its read fails.
    d = scratch()
    os.remove(os.path.join(d, 'quarvel.inf'))
    os.symlink('/proc/self/mem', os.path.join(d, 'quarvel.inf'))
    out, _ = run(binary, d, '(quit)\n')
    check(out.startswith("can't read quarvel.inf\nQUARVEL"),
          'quarvel.inf, EIO on its read: %r' % out[:80])


def check_read_errors(binary):
    """A file whose read fails (/proc/self/mem, as a disk error would): the
    message once, the input ends there, and consult fails."""
    d = scratch()
    out, status = run(binary, d,
                      '((see "/proc/self/mem") (get C) (get D) (seen))\n'
                      '(consult "/proc/self/mem")\n'
                      '((see "/proc/self/mem") (read T))\n(seen)\n(quit)\n')
    check(out == 'QUARVEL 2.O  \nby Ostravin\n'
          "?-can't read /proc/self/mem\nyes\nC = -1\nD = -1\n"
          "?-can't read /proc/self/mem\nNo\n"
          "?-can't read /proc/self/mem\nNo\n?-yes\n?-Bye ...\n"
          and status == 0, 'read errors: %d %r' % (status, out))


def check_read_error_midway(binary):
    """One read error in the middle of a file being consulted: the clauses
    before it stay, nothing after it is read, and consult fails."""
    program = ''.join('((p%d))\n' % i for i in range(151))
    d = scratch({'big.pl': program})
    out, _ = run(binary, d, '(consult "big.pl")\n(p20)\n(p150)\n(quit)\n', {'FAULT_CALL': 'getc', 'FAULT_PATH': '/big.pl',
                              'FAULT_SKIP': '1000'})
    check(out == 'QUARVEL 2.O  \nby Ostravin\n'
          "?-can't read big.pl\nNo\n?-yes\n?-No\n?-Bye ...\n",
          'a read error midway: %r' % out)


def check_unreadable_input(binary):
    """Standard input that cannot be read (a directory) is no end of input:
    "can't read user", status 1, files written out."""
    d = scratch({'query.ini': '((tell "q.txt") (display kept))\n'})
    fd = os.open(d, os.O_RDONLY)
    try:
        out, status = run(binary, d, '', stdin=fd)
    finally:
        os.close(fd)
    check(status == 1 and out.endswith("?-can't read user\n")
          and 'Bye' not in out,
          'unreadable standard input: %d %r' % (status, out[-80:]))
    check(read(os.path.join(d, 'q.txt')) == 'kept',
          'unreadable standard input: q.txt written out')


def ends_soon(p, sig, what, want):
    p.send_signal(sig)
    started = time.monotonic()
    try:
        status = p.wait(timeout=END_BOUND + 5)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        check(False, '%s: still running %.0f s after the signal'
              % (what, END_BOUND + 5))
        return
    took = time.monotonic() - started
    check(status == want, '%s: status %d, expected %d' % (what, status, want))
    check(took < END_BOUND, '%s: took %.1f s to end' % (what, took))


def start(binary, d, stdin, stdout):
    return subprocess.Popen([binary], cwd=d, stdin=stdin, stdout=stdout,
                            stderr=subprocess.DEVNULL,
                            preexec_fn=default_signals)


# Seven bytes for t.txt, then far more than a pipe holds for the console.
FLOOD = ('((tell "t.txt") (display 1234567) (tell "user") (repeat) '
         '(display (a line of some length)) nl fail)\n')


def check_stalled_console(binary):
    """The console a pipe nobody reads (blocking, and non-blocking): the
    first SIGTERM or SIGHUP ends the session within a bounded time, and
    t.txt holds its seven bytes."""
    for sig in (signal.SIGTERM, signal.SIGHUP):
        for blocking in (True, False):
            what = '%s, console %sblocking' % (signal.Signals(sig).name,
                                               '' if blocking else 'non-')
            d = scratch()
            r, w = os.pipe()
            os.set_blocking(w, blocking)
            typed_r, typed_w = os.pipe()
            os.write(typed_w, FLOOD.encode())
            p = start(binary, d, typed_r, w)
            os.close(w)
            os.close(typed_r)
            time.sleep(1.0)  # the pipe is full by now
            ends_soon(p, sig, what, 128 + sig)
            check(read(os.path.join(d, 't.txt')) == '1234567',
                  '%s: t.txt %r' % (what, read(os.path.join(d, 't.txt'))))
            os.close(r)
            os.close(typed_w)


def check_stalled_fifo(binary):
    """A file that is a FIFO whose reader takes nothing: SIGTERM ends the
    session within the bound all the same, with what the FIFO took."""
    d = scratch()
    path = os.path.join(d, 'f.fifo')
    os.mkfifo(path)
    reader = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    typed_r, typed_w = os.pipe()
    os.write(typed_w, b'((tell "f.fifo") (repeat) (display (a line of some '
             b'length)) nl fail)\n')
    p = start(binary, d, typed_r, subprocess.DEVNULL)
    os.close(typed_r)
    time.sleep(1.0)  # the FIFO is full by now
    ends_soon(p, signal.SIGTERM, 'a stalled FIFO', 143)
    os.close(reader)
    os.close(typed_w)


def check_nonblocking_input(binary):
    """Standard input non-blocking and empty: the prompt waits, and SIGTERM
    ends the session."""
    d = scratch()
    r, w = os.pipe()
    os.set_blocking(r, False)
    p = start(binary, d, r, subprocess.DEVNULL)
    os.close(r)
    time.sleep(0.5)
    ends_soon(p, signal.SIGTERM, 'non-blocking standard input', 143)
    os.close(w)


def main():
    global SHIM
    binary = os.path.abspath(sys.argv[1])
    SHIM = os.path.abspath(sys.argv[2])
    check_log_write_error(binary)
    check_close_error(binary)
    check_interrupted_writes(binary)
    check_unreadable_config(binary)
    check_read_errors(binary)
    check_read_error_midway(binary)
    check_unreadable_input(binary)
    check_stalled_console(binary)
    check_stalled_fifo(binary)
    check_nonblocking_input(binary)
    if failures:
        sys.exit(1)
    print('injected faults and signals ok')


if __name__ == '__main__':
    main()
