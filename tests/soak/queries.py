#!/usr/bin/env python3
"""A long session of queries at the default sizes: 100,000 queries that
make nothing lasting (a goal that binds, two goals with alternatives left
and More ? answered, a failing query, one abandoned by a bad argument, one
that cannot be parsed) run without an overflow, and space_left after the
last equals space_left after the first, for every zone. Then queries that
do make something lasting keep their text: one that asserts, one that
consults a file, one that opens a file and one that makes a new atom each
keep their text as a query always did (a new atom in a query's text keeps
the string zone, its cells go back).

Usage: queries.py <interpreter binary> <examples folder>
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

binary, examples = os.path.abspath(sys.argv[1]), sys.argv[2]
QUERIES = 100000
KINDS = ['(eq X 1)\n',
         '((parent tom X) (parent X Y))\nn\n',
         '((parent jim X) (male X))\n',
         '(iplus tom 1 X)\n',
         '(tom | bob ann)\n']
SPACE = '(space_left H S C T U M)\n'
# Queries that make something lasting, each with the heap bytes it keeps:
# its own cells (16 bytes each), and the clause it stores. One that makes an
# atom as it runs (read) keeps everything; one whose text holds a new atom
# gives back its cells but keeps the string zone.
LASTING = [('(assertz (kept 2 2))\n', 16 * 5 + 16 * 3),
           ('(consult "empty.pl")\n', 16 * 2),
           ('(tell "out.txt")\n', 16 * 2),
           ('(read X)\nnew_atom_read\n', 16 * 2),
           ('(eq X new_atom_typed)\n', 0)]
FIGURES = re.compile(r'H = (\d+)\nS = (\d+)\nC = (\d+)\nT = (\d+)\n'
                     r'U = (\d+)\nM = (\d+)\n')


def session(text):
    scratch = tempfile.mkdtemp()
    try:
        shutil.copy(os.path.join(examples, 'family.pl'), scratch)
        with open(os.path.join(scratch, 'eq.pl'), 'w') as f:
            f.write('(eq X X)\n')
        open(os.path.join(scratch, 'empty.pl'), 'w').close()
        with open(os.path.join(scratch, 'quarvel.inf'), 'w') as f:
            f.write('32000 32000 32000 32000 32000 32000 1000 1000\n')
        open(os.path.join(scratch, 'quarvel.ini'), 'w').close()
        return subprocess.run([binary, 'family.pl', 'eq.pl'], cwd=scratch,
                              input=text, capture_output=True, text=True,
                              timeout=900)
    finally:
        shutil.rmtree(scratch)


def figures(out):
    return [tuple(int(x) for x in m.groups()) for m in FIGURES.finditer(out)]


typed = [SPACE]
for i in range(QUERIES):
    typed.append(KINDS[i % len(KINDS)])
typed.append(SPACE)
for query, _ in LASTING:
    typed += [query, SPACE]
proc = session(''.join(typed))
failed = False
if proc.returncode != 0 or 'overflow' in proc.stdout:
    print('status %d; end of output:\n%s' % (proc.returncode, proc.stdout[-600:]))
    failed = True
seen = figures(proc.stdout)
if len(seen) != 2 + len(LASTING):
    print('%d space_left answers, %d expected' % (len(seen), 2 + len(LASTING)))
    sys.exit(1)
if seen[0] != seen[1]:
    print('space_left after the first query %r, after the last %r'
          % (seen[0], seen[1]))
    failed = True
answers = proc.stdout.count('X = 1\n')
if answers != QUERIES // len(KINDS):
    print('(eq X 1) answered %d times' % answers)
    failed = True
# Each space_left query gives back its own cells, so between two of them
# the heap is lower by what the query between kept, and the string zone is
# lower too.
for k, (query, kept) in enumerate(LASTING):
    before, after = seen[1 + k], seen[2 + k]
    if before[0] - after[0] != kept or not after[1] < before[1]:
        print('%r: space_left %r before, %r after; %d heap bytes kept expected'
              % (query, before, after, kept))
        failed = True
sys.exit(1 if failed else 0)
