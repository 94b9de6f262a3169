#!/usr/bin/env python3
"""docs/internals.md against the code it describes.

- The resolution loop's labels: the list in docs/internals.md ("The
  resolution loop") and the map at the head of run_loop in
  engine/prlush.cpp name every label of the loop, in the loop's order, and
  no other.
- The number of builtins: every place in the tracked text files that writes
  it out ("N builtins", "N builtin predicates", and the count of names in
  the kernel's builtins.json that tests/package/check_deb.sh asserts) holds
  the number of rows of BuiltinTable (builtins/prbltin.cpp), and those
  places are the ones docs/internals.md lists under "Adding a builtin",
  each as many times as it says.

Usage: check_internals.py [SOURCE_DIR]; exits 1 with what differs.
"""
import os
import re
import subprocess
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                       os.path.join(os.path.dirname(__file__), '..', '..'))
failures = []


def read(path):
    with open(os.path.join(ROOT, path), encoding='utf-8') as f:
        return f.read()


def fail(text):
    failures.append(text)


internals = read('docs/internals.md')
loop_source = read('engine/prlush.cpp')

# --- The loop's labels --------------------------------------------------

start = loop_source.find('static int16_t run_loop(int entry) {')
end = loop_source.find('\n}\n', start)
if start < 0 or end < 0:
    fail('engine/prlush.cpp: run_loop not found')
body = loop_source[start:end]
labels = re.findall(r'^ *([a-z_]+):(?!:)', body, re.M)
labels = [l for l in labels if l != 'default']

# The map above run_loop: "//   label   what it does", one label a line.
map_start = loop_source.find('// The steps, by label')
map_end = loop_source.find('template <bool TRACED>', map_start)
code_map = re.findall(r'^//   ([a-z_]+)(?: |$)', loop_source[map_start:map_end],
                      re.M) if map_start >= 0 else []

# The list in internals.md: the names in backquotes from "a map of its step
# labels:" to the sentence's end.
m = re.search(r'a map of its step labels:(.*?)\.\s', internals, re.S)
doc_list = re.findall(r'`([a-z_]+)`', m.group(1)) if m else []

if not labels:
    fail('engine/prlush.cpp: run_loop has no labels')
for name, listed in (('docs/internals.md', doc_list),
                     ('the map above run_loop', code_map)):
    if listed != labels:
        fail('%s lists the loop\'s labels as\n  %s\nthe loop has\n  %s' %
             (name, ' '.join(listed), ' '.join(labels)))

# --- The number of builtins ----------------------------------------------

registry = read('builtins/prbltin.cpp')
table = registry[registry.find('const builtin_row BuiltinTable[]'):]
table = table[:table.find('};')]
count = len(re.findall(r'\{bi_[a-z_]+, "[a-z_]+"', table))
if count == 0:
    fail('builtins/prbltin.cpp: no rows in BuiltinTable')

WRITTEN = re.compile(r'\b(\d+)\s+builtin(?:s\b|\s+predicates\b)')
KERNEL = re.compile(r'builtins\.json.*==\s*(\d+)')
tracked = subprocess.run(['git', 'ls-files'], cwd=ROOT, capture_output=True,
                         text=True).stdout.split()
if not tracked:  # not a git work tree: every file below the root
    for folder, dirs, files in os.walk(ROOT):
        dirs[:] = [d for d in dirs
                   if not d.startswith(('build', '.')) and d != 'node_modules']
        tracked += [os.path.relpath(os.path.join(folder, f), ROOT)
                    for f in files]
found = {}
for path in tracked:
    if path.startswith('tests/golden/') or path.endswith('.ipynb'):
        continue  # transcripts and notebooks quote output, not the count
    try:
        text = read(path)
    except (UnicodeDecodeError, FileNotFoundError, IsADirectoryError):
        continue
    numbers = WRITTEN.findall(text) + KERNEL.findall(text)
    if path == 'docs/internals.md' or not numbers:
        continue
    found[path] = len(numbers)
    for n in numbers:
        if int(n) != count:
            fail('%s writes %s builtins; BuiltinTable has %d' % (path, n, count))

# "Adding a builtin" names the places: `path` or `path` (N places).
section = re.search(r'## Adding a builtin\n(.*?)\n## ', internals, re.S)
listed = {}
if section:
    m = re.search(r'number of builtins is written out in (.*?)\.\s',
                  section.group(1), re.S)
    if m:
        for path, times in re.findall(r'`([^`]+)`(?: \((\w+) places\))?',
                                      m.group(1)):
            words = {'two': 2, 'three': 3, 'four': 4, 'five': 5, 'six': 6}
            listed[path] = int(times) if times.isdigit() else words.get(times, 1)
if not listed:
    fail('docs/internals.md: "Adding a builtin" lists no places of the count')
elif listed != found:
    fail('docs/internals.md lists the places of the count as\n  %s\nthey are\n  %s'
         % (sorted(listed.items()), sorted(found.items())))

for text in failures:
    print(text)
if not failures:
    print('%d labels of the loop; %d builtins, written out in %d places'
          % (len(labels), count, sum(found.values())))
sys.exit(1 if failures else 0)
