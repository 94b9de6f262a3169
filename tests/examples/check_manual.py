#!/usr/bin/env python3
"""Checks that the sessions and examples of a manual are what the
interpreter shows on a terminal.

Two kinds of marks tie the text to transcript cases of tests/golden/examples:

  <!-- screen: CASE -->    the fenced block that follows must appear, line for
                           line and in one piece, on the screen of CASE;
  <!-- file: CASE/NAME -->  the fenced block that follows must be the whole
                           file NAME of CASE (a program the text shows);
  <!-- examples: CASE -->  each later line holding "Example: `QUERY`" (up to
                           the next such mark) must match CASE: QUERY is typed
                           at a "?-" prompt there, and every further `snippet`
                           on the line appears in what follows, up to the next
                           prompt.

The screens come from screen.py, which types each case's input at a
pseudo-terminal. Usage: check_manual.py <interpreter binary> <file.md> ...
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screen  # noqa: E402

CASES = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..',
                     'golden', 'examples')
MARK = re.compile(r'<!--\s*(screen|file|examples):\s*(\S+)\s*-->')
EXAMPLE = re.compile(r'Example:\s*`([^`]+)`(.*)')
SNIPPET = re.compile(r'`([^`]+)`')


class Screens:
    def __init__(self, binary):
        self.binary = binary
        self.cache = {}

    def lines(self, case):
        if case not in self.cache:
            folder = os.path.join(CASES, case)
            if not os.path.isfile(os.path.join(folder, 'stdin')):
                raise LookupError('no transcript case %s' % case)
            text, _ = screen.run(self.binary, folder)
            self.cache[case] = text.decode('latin-1').split('\n')
        return self.cache[case]


def fenced_block(lines, start):
    """The lines of the fenced block that begins at or after start (blank
    lines allowed before it), and the index after it."""
    i = start
    while i < len(lines) and not lines[i].strip():
        i += 1
    if i >= len(lines) or not lines[i].startswith('```'):
        return None, start
    j = i + 1
    while j < len(lines) and not lines[j].startswith('```'):
        j += 1
    return lines[i + 1:j], j + 1


def file_lines(case_file):
    path = os.path.join(CASES, case_file)
    if not os.path.isfile(path):
        raise LookupError('no file %s in the transcript cases' % case_file)
    with open(path, encoding='latin-1') as f:
        return f.read().rstrip('\n').split('\n')


def contains_run(haystack, block):
    n = len(block)
    return any(haystack[k:k + n] == block
               for k in range(len(haystack) - n + 1))


def responses(screen_lines, query):
    """What follows each line where query was typed at the prompt."""
    found = []
    for k, line in enumerate(screen_lines):
        if line == '?-' + query:
            end = k + 1
            while end < len(screen_lines) and \
                    not screen_lines[end].startswith('?-'):
                end += 1
            found.append('\n'.join(screen_lines[k + 1:end]))
    return found


def check_example(screen_lines, line):
    match = EXAMPLE.search(line)
    query, rest = match.group(1), match.group(2)
    answers = responses(screen_lines, query)
    if not answers:
        return 'query %s is never typed there' % query
    wanted = SNIPPET.findall(rest)
    if not any(all(w in answer for w in wanted) for answer in answers):
        return 'query %s: no answer shows all of %s' % (query, wanted)
    return None


def check_file(path, screens):
    with open(path, encoding='utf-8') as f:
        lines = f.read().split('\n')
    problems = []
    checked = 0
    example_case = None
    i = 0
    while i < len(lines):
        mark = MARK.search(lines[i])
        where = '%s:%d' % (path, i + 1)
        try:
            if mark and mark.group(1) == 'screen':
                block, after = fenced_block(lines, i + 1)
                if block is None:
                    problems.append(where + ': no fenced block after mark')
                elif not contains_run(screens.lines(mark.group(2)), block):
                    problems.append('%s: block not on the screen of %s'
                                    % (where, mark.group(2)))
                checked += 1
                i = max(after, i + 1)
                continue
            if mark and mark.group(1) == 'file':
                block, after = fenced_block(lines, i + 1)
                if block is None:
                    problems.append(where + ': no fenced block after mark')
                elif block != file_lines(mark.group(2)):
                    problems.append('%s: block is not the file %s'
                                    % (where, mark.group(2)))
                checked += 1
                i = max(after, i + 1)
                continue
            if mark:
                example_case = mark.group(2)
                screens.lines(example_case)
            elif EXAMPLE.search(lines[i]):
                if example_case is None:
                    problems.append(where + ': example before any mark')
                else:
                    fault = check_example(screens.lines(example_case),
                                          lines[i])
                    if fault:
                        problems.append('%s: %s: %s'
                                        % (where, example_case, fault))
                checked += 1
        except LookupError as e:
            problems.append('%s: %s' % (where, e))
        i += 1
    return problems, checked


def main():
    screens = Screens(os.path.abspath(sys.argv[1]))
    problems, checked = [], 0
    for path in sys.argv[2:]:
        p, c = check_file(path, screens)
        problems += p
        checked += c
    for p in problems:
        print(p)
    if checked == 0:
        print('no marked session or example found')
        return 1
    print('%d passed, %d failed' % (checked - len(problems), len(problems)))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
