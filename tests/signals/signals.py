#!/usr/bin/env python3
"""What a signal, a closed standard descriptor or a failed console write
leaves behind: the interpreter runs as a child process, the signal is sent
by pid, and the files are read back afterwards.

Usage: signals.py <interpreter binary>
"""
import os
import resource
import signal
import subprocess
import sys
import time

from scratch import check, default_signals, failures
import scratch as scratch_files


def read(path):
    return scratch_files.read(path)


def scratch(extra=None):
    return scratch_files.scratch('quarvel-signals-', extra)


TIMEOUT = 20.0
LINES = 2000
# The lines a query writes to s.txt before it loops: more than stdio's
# buffer holds, so a killed run leaves the file cut at a buffer boundary.
WRITTEN = ''.join('(line %d)\n' % i for i in range(LINES + 1))
WRITE_LINES = ('(tell "s.txt") (gennum I %d) (display (line I)) nl '
               '(ileq %d I)' % (LINES, LINES))
# ready.txt, closed at once, says the loop has begun.
LOOP = ('(%s (tell "ready.txt") (display ready) (told) (repeat) fail)\n'
        % WRITE_LINES)



def start(binary, workdir, text, stdout=subprocess.DEVNULL, preexec=None):
    def setup():
        default_signals()
        if preexec:
            preexec()
    p = subprocess.Popen([binary], cwd=workdir, stdin=subprocess.PIPE,
                         stdout=stdout, stderr=subprocess.PIPE,
                         preexec_fn=setup)
    p.stdin.write(text.encode())
    p.stdin.flush()  # standard input stays open: the session waits on it
    return p


def wait_for(path, text, proc):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        content = read(path)
        if content is not None and text in content:
            return True
        if proc.poll() is not None:
            return False
        time.sleep(0.02)
    return False


def finish(proc):
    try:
        return proc.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return None
    finally:
        proc.stdin.close()
        proc.stderr.close()



def check_signals(binary):
    """Each signal that ends a session flushes every open file first."""
    for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGXFSZ,
                signal.SIGQUIT):
        name = signal.Signals(sig).name
        d = scratch()
        p = start(binary, d, LOOP)
        ready = wait_for(os.path.join(d, 'ready.txt'), 'ready', p)
        check(ready, '%s: the loop began' % name)
        if ready:
            # What is on disk so far is cut at a buffer boundary.
            check(read(os.path.join(d, 's.txt')) != WRITTEN,
                  '%s: s.txt still partly buffered before the signal' % name)
        p.send_signal(sig)
        status = finish(p)
        check(status == 128 + sig,
              '%s: exit status %r, expected %d' % (name, status, 128 + sig))
        check(read(os.path.join(d, 's.txt')) == WRITTEN,
              '%s: s.txt complete on disk' % name)


def check_broken_pipe(binary):
    """A console pipe whose reader has gone ends the session, files kept."""
    d = scratch()
    query = '(%s (tell "user") (repeat) (display x) nl fail)\n' % WRITE_LINES
    p = start(binary, d, query, stdout=subprocess.PIPE)
    for _ in range(5):
        p.stdout.readline()
    p.stdout.close()  # as `| head -5` does
    status = finish(p)
    check(status == 128 + signal.SIGPIPE,
          'broken pipe: exit status %r, expected %d'
          % (status, 128 + signal.SIGPIPE))
    check(read(os.path.join(d, 's.txt')) == WRITTEN,
          'broken pipe: s.txt complete on disk')


def check_file_size_limit(binary):
    """Past the file size limit: the write error, then the end (SIGXFSZ)."""
    d = scratch()
    limit = 8192

    def small_files():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    p = start(binary, d, '(%s)\n' % WRITE_LINES, stdout=subprocess.PIPE,
              preexec=small_files)
    status = finish(p)
    out = p.stdout.read().decode()
    p.stdout.close()
    check(status == 128 + signal.SIGXFSZ,
          'file size limit: exit status %r' % status)
    check("can't write s.txt\n" in out,
          'file size limit: the write error shown: %r' % out[-200:])
    check(read(os.path.join(d, 's.txt')) == WRITTEN[:limit],
          'file size limit: s.txt holds what fitted')


def check_log_before_query(binary):
    """The log holds a query before it runs: even SIGKILL keeps it."""
    d = scratch()
    p = start(binary, d, '(logging "l.txt")\n((repeat) fail)\n')
    logged = wait_for(os.path.join(d, 'l.txt'), '((repeat) fail)', p)
    check(logged, 'log: the running query is in the log')
    p.kill()
    finish(p)


def run_shell(binary, d, redirect, text):
    command = 'printf %%s "$1" | "$0" %s' % redirect
    r = subprocess.run(['sh', '-c', command, binary, text], cwd=d,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=TIMEOUT, preexec_fn=default_signals)
    return r.returncode, r.stdout.decode(), r.stderr.decode()


def check_closed_descriptors(binary):
    """A closed descriptor 0, 1 or 2 never becomes a file opened later."""
    d = scratch()
    status, _, _ = run_shell(binary, d, '>&-',
                             '(tell "out.txt")\n(display hello)\n(told)\n')
    check(status == 0, '>&-: exit status %d' % status)
    check(read(os.path.join(d, 'out.txt')) == 'hello',
          '>&-: out.txt holds what tell wrote alone: %r'
          % read(os.path.join(d, 'out.txt')))
    d = scratch()
    run_shell(binary, d, '>&-', '(logging "log.txt")\n(display hello)\n')
    log = read(os.path.join(d, 'log.txt'))
    check(log == 'yes\n?-(display hello)\nhelloyes\n?-Bye ...\n',
          '>&-: each line once in the log: %r' % log)

    # query.ini and in.txt would each get descriptor 0 with it closed.
    d = scratch({'query.ini': '((see "in.txt"))\n',
                 'in.txt': '((display (read as a query)))\n'})
    status, out, _ = run_shell(binary, d, '<&-', '')
    check(status == 0 and 'read as a query' not in out
          and out.endswith('?-Bye ...\n'),
          '<&-: standard input is empty: %d %r' % (status, out))


def check_console_write_error(binary):
    """A console that cannot be written ends the session, files flushed."""
    d = scratch({'query.ini':
                 '((tell "g.txt") (display kept) nl (tell "user"))\n'})
    status, _, err = run_shell(binary, d, '> /dev/full', '(display x)\n')
    check(status == 1, 'standard output on /dev/full: exit status %d' % status)
    check(err == '', 'standard output on /dev/full: nothing on stderr %r'
          % err)
    check(read(os.path.join(d, 'g.txt')) == 'kept\n',
          'standard output on /dev/full: g.txt written')


def main():
    binary = os.path.abspath(sys.argv[1])
    check_signals(binary)
    check_broken_pipe(binary)
    check_file_size_limit(binary)
    check_log_before_query(binary)
    check_closed_descriptors(binary)
    check_console_write_error(binary)
    if failures:
        sys.exit(1)
    print('signals, descriptors and write errors ok')


if __name__ == '__main__':
    main()
