#!/usr/bin/env python3
"""An overflow of the control stack, the trail or the substitution stack at
a terminal abandons the query and the session goes on.

Each zone in turn is made small in quarvel.inf and a recursion without end
fills it. The report and the "Stack dump?(y/n)" dialogue come as they do
elsewhere; then the prompt comes back with the clauses asserted before and
the file opened before still there, what the query wrote to that file on
disk, and the three stacks empty again. A binding whose trail entry did not
fit must not survive the overflow: after the trail case, the same recursion
from another start overflows again rather than failing on a stale binding.
An overflow while a query is read leaves the input chosen by see in force.
With standard input a pipe, the overflow still ends the session with status
1. The session runs at a terminal without the line editor (TERM=dumb) and,
where the build has it, at one with it (TERM=xterm).

Usage: overflow.py <interpreter binary>
"""
import os
import re
import subprocess
import sys
import tempfile

from ptyharness import TIMEOUT, Session, editor_terms, write_files

PROGRAM = ('((grow N) (iplus N 1 M) (grow M))\n'
           '((deep N) (deep N))\n')
# The sizes of the six zones, with one of the three stacks small. Each
# level of grow takes two trail entries, its head's binding of N and
# iplus's of M: a trail of 1998 bytes holds 499, so the binding that does
# not fit is iplus's, of a variable no later head writes over.
SMALL = {'control stack': '32000 32000 3000 32000 32000 32000 1000 1000\n',
         'trail': '32000 32000 32000 1998 32000 32000 1000 1000\n',
         'substitution stack':
             '32000 32000 32000 32000 3000 32000 1000 1000\n'}
SPACE = r'C = (\d+)\r\nT = (\d+)\r\nU = (\d+)\r\n'


def stacks_free(s):
    s.send('(space_left _ _ C T U _)\n')
    _, m = s.expect(SPACE)
    s.prompt()
    return m.groups()


def overflow(s, zone, query, answer):
    s.send(query + '\n')
    s.expect(re.escape('%s overflow\r\n\r\nStack dump?(y/n)' % zone))
    s.send(answer + '\n')
    if answer == 'y':
        # 25 lines of ancestors, then More ?, answered no.
        s.expect(re.escape('Ancestors of current goal:'))
        before, _ = s.expect(re.escape('More ?'))
        if b'\r\n((grow 240))\r\n' not in before:
            raise AssertionError('ancestors not listed: %r' % before)
        s.send('n\n')
    s.prompt()


def check_zone(binary, workdir, term, zone):
    write_files(workdir, {'quarvel.inf': SMALL[zone], 'quarvel.ini': '',
                          'loops.pl': PROGRAM})
    out = os.path.join(workdir, 'out.txt')
    s = Session([binary, 'loops.pl'], workdir, term, workdir)
    try:
        s.prompt()
        s.send('((assertz (kept 1)) (tell "out.txt") (display before) '
               '(tell "user"))\n')
        s.prompt()
        free = stacks_free(s)
        goal = '(grow 0)' if zone == 'trail' else '(deep 0)'
        overflow(s, zone, '((tell "out.txt") (display during) (tell "user") %s)'
                 % goal, 'y' if zone == 'trail' else 'n')
        with open(out) as f:
            if f.read() != 'beforeduring':
                raise AssertionError('out.txt not written out at the prompt')
        if stacks_free(s) != free:
            raise AssertionError('stacks not emptied: %r, before %r'
                                 % (stacks_free(s), free))
        if zone == 'trail':
            overflow(s, zone, '(grow 7)', 'n')
        s.send('((kept X) (tell "out.txt") (display after) nl told)\n')
        s.expect(re.escape('X = 1'))
        s.prompt()
        with open(out) as f:
            if f.read() != 'beforeduringafter\n':
                raise AssertionError('out.txt lost its stream: %r'
                                     % open(out).read())
        s.send('(quit)\n')
        s.expect(re.escape('Bye ...'))
        status = s.proc.wait(timeout=TIMEOUT)
        if status != 0:
            raise AssertionError('exit status %d' % status)
    finally:
        s.close()


def check_reading(binary, workdir, term):
    """An overflow while a query is read (its variable names are copied to
    the control stack) leaves the input chosen by see in force."""
    write_files(workdir, {'quarvel.inf':
                              '32000 32000 200 32000 32000 32000 1000 1000\n',
                          'quarvel.ini': '', 'in.txt': '(from file)\n'})
    s = Session([binary], workdir, term, workdir)
    try:
        s.prompt()
        s.send('(see "in.txt")\n')
        s.prompt()
        overflow(s, 'control stack', '(eq V%s 1)' % ('x' * 220), 'n')
        s.send('(read X)\n')
        s.expect(re.escape('X = (from file)'))
        s.prompt()
    finally:
        s.close()


def check_pipe(binary, workdir):
    """Away from a terminal the overflow ends the session, status 1."""
    write_files(workdir, {'quarvel.inf': SMALL['control stack'],
                          'quarvel.ini': '', 'loops.pl': PROGRAM})
    proc = subprocess.run([binary, 'loops.pl'], cwd=workdir,
                          input='(deep 0)\nn\n(display alive)\n',
                          capture_output=True, text=True, timeout=TIMEOUT)
    want = ('QUARVEL 2.O  \nby Ostravin\n?-control stack overflow\n\n'
            'Stack dump?(y/n)')
    if proc.returncode != 1 or proc.stdout != want:
        raise AssertionError('piped: status %d, %r'
                             % (proc.returncode, proc.stdout))


def main():
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as workdir:
        check_pipe(binary, workdir)
    print('piped overflow ends the session ok')
    for term in editor_terms(binary):
        for zone in SMALL:
            with tempfile.TemporaryDirectory() as workdir:
                try:
                    check_zone(binary, workdir, term, zone)
                except AssertionError as e:
                    raise AssertionError('TERM=%s, %s: %s'
                                         % (term, zone, e)) from e
            print('%s overflow at a terminal ok, TERM=%s' % (zone, term))
        with tempfile.TemporaryDirectory() as workdir:
            check_reading(binary, workdir, term)
        print('overflow while a query is read ok, TERM=%s' % term)


if __name__ == '__main__':
    main()
