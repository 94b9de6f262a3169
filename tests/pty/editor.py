#!/usr/bin/env python3
"""The line editor at a pseudo-terminal.

Types at the interpreter the way a person does (arrow keys, Tab, Ctrl-C,
Ctrl-D), renders what the terminal receives (carriage returns, back spaces
and the cursor codes the editor sends) into the screen a person sees, and
compares it with the screen expected. Checks the history file the session
leaves, that a second session recalls it, and that the log of a terminal
session holds exactly the characters of the same session piped: no prompt
twice, no escape code, no line dropped with Ctrl-C. Each fenced block that
follows a mark <!-- editor: session --> in the manual must be on the screen
of the first session, line for line.

Usage: editor.py <interpreter binary> [<manual.md>]
"""
import fcntl
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

import ptyharness
from ptyharness import FILES, Session, expect_lines, write_files

UP, LEFT = '\x1b[A', '\x1b[D'
CTRL_C, CTRL_D = '\x03', '\x04'


def session(binary, workdir, home):
    """The interpreter at a UTF-8 xterm, its controlling terminal."""
    return Session([binary], workdir, 'xterm', home)


def history_entries(home):
    """The entries of the history file, escapes undone."""
    with open(os.path.join(home, '.quarvel_history'), 'rb') as f:
        lines = f.read().decode('latin-1').split('\n')
    if lines[0] != '_HiStOrY_V2_':
        raise AssertionError('history file starts %r' % lines[0])
    unescape = lambda m: chr(int(m.group(1), 8))
    return [re.sub(r'\\([0-7]{3})', unescape, line) for line in lines[1:]
            if line]


PROGRAM = '((parent tom bob))\n((parent tom liz))\n'


def check_editing(binary, work, home):
    # A file of another session's beside the history (the name a session
    # once wrote through) is left alone: two sessions at once must not
    # write their histories through one file.
    stale = os.path.join(home, '.quarvel_history.new')
    with open(stale, 'w') as f:
        f.write('stale\n')
    os.chmod(stale, 0o644)
    s = session(binary, work, home)
    s.settle()
    s.type('(logging "log.txt")\n')
    s.type('(iplus 1 2 X)\n')
    s.type(UP, '\n')  # the same query again
    s.type(UP, LEFT, LEFT, LEFT, '0', '\n')  # (iplus 1 20 X)
    s.type('(string_len\t"abc" N)\n')  # Tab completes a builtin's name
    s.type('(consult "fa\t)\n')  # inside a string a file's name
    s.type('((iplus 1\n', '2 X))\n')  # a query of two lines
    s.type('(string_length "a\n', 'b" N)\n')  # a string over a line end
    # A character beyond ASCII is its bytes, and so is a byte that is no
    # character of the terminal's encoding.
    s.type('(string_length "\xc3\xa9" N)\n', '(string_length "\xe9" N)\n')
    s.type('(iplus 5 5 X)', CTRL_C)  # Ctrl-C drops the line
    s.type('((iplus 7\n', CTRL_C)  # and a query of several lines
    s.type('((writes "Name: ") (read X))\n', 'hello\n')
    s.type('(parent tom X)\n', 'y\n')
    s.type('(nologging)\n')
    s.type(CTRL_D)
    status = s.finish()
    if status != 0:
        raise AssertionError('exit status %d' % status)
    screen = s.screen()
    expect_lines(screen, ['?-(logging "log.txt")', 'yes',
                          '?-(iplus 1 2 X)', 'yes', 'X = 3',
                          '?-(iplus 1 2 X)', 'yes', 'X = 3',
                          '?-(iplus 1 20 X)', 'yes', 'X = 21',
                          '?-(string_length "abc" N)', 'yes', 'N = 3',
                          '?-(consult "fam.pl")', 'yes',
                          '?-((iplus 1', '> 2 X))', 'yes', 'X = 3',
                          '?-(string_length "a', '> b" N)', 'yes', 'N = 3',
                          '?-(string_length "\xc3\xa9" N)', 'yes', 'N = 2',
                          # shown by its code, as no character can show it
                          '?-(string_length "\\U+DCE9" N)', 'yes', 'N = 1',
                          '?-(iplus 5 5 X)^C',
                          '?-((iplus 7', '> ^C',
                          '?-((writes "Name: ") (read X))', 'Name: hello',
                          'yes', 'X = hello',
                          '?-(parent tom X)', 'yes', 'X = bob', 'More ?y',
                          'yes', 'X = liz',
                          '?-(nologging)', 'yes', '?-Bye ...'], 'session')
    if b'\x1b' not in s.raw:
        raise AssertionError('no cursor code: was the editor used at all?')
    mode = os.stat(os.path.join(home, '.quarvel_history')).st_mode & 0o777
    if mode != 0o600:
        raise AssertionError('history file mode %o' % mode)
    with open(stale) as f:
        if f.read() != 'stale\n':
            raise AssertionError('the session wrote its history through %s' % stale)
    os.unlink(stale)
    entries = history_entries(home)
    wanted = ['(logging "log.txt")', '(iplus 1 2 X)', '(iplus 1 20 X)',
              '(string_length "abc" N)', '(consult "fam.pl")',
              '((iplus 1 2 X))', '(string_length "a\nb" N)',
              '(string_length "\xc3\xa9" N)', '(string_length "\xe9" N)',
              '((writes "Name: ") (read X))', '(parent tom X)', '(nologging)']
    if entries != wanted:
        raise AssertionError('history %r, expected %r' % (entries, wanted))
    return screen


def check_interrupts(binary, work, home):
    """Ctrl-C at More ? read through the editor abandons the query, and so
    does Ctrl-C while a query runs; the file it wrote is complete and the
    editor reads the next query."""
    s = session(binary, work, home)
    s.settle()
    s.type('(consult "fam.pl")\n', '(parent tom X)\n', CTRL_C)
    s.type('((tell "t.txt") (display (line)) nl (repeat) fail)\n')
    time.sleep(0.3)
    s.type(CTRL_C, '(iplus 1 1 X)\n', CTRL_D)
    if s.finish() != 0:
        raise AssertionError('interrupted session failed')
    expect_lines(s.screen(), ['?-(parent tom X)', 'yes', 'X = bob',
                              'More ?^C',
                              '?-((tell "t.txt") (display (line)) nl '
                              '(repeat) fail)', '^C',
                              '?-(iplus 1 1 X)', 'yes', 'X = 2', '?-Bye ...'],
                 'interrupts')
    with open(os.path.join(work, 't.txt')) as f:
        if f.read() != '(line)\n':
            raise AssertionError('the file written before Ctrl-C is cut')


def check_terminated(binary, work, home):
    """SIGTERM while a line is being edited ends the session with 128+15
    and leaves the terminal in the mode it had at the start, lines and echo
    (the editor's own mode, without them, is undone)."""
    s = session(binary, work, home)
    s.settle()
    s.type('(iplus 1')
    editing = termios.tcgetattr(s.master)[3]
    if editing & termios.ECHO or editing & termios.ICANON:
        raise AssertionError('the editor left the terminal in line mode')
    os.kill(s.pid, signal.SIGTERM)
    status = s.finish(keep_open=True)
    after = termios.tcgetattr(s.master)[3]
    s.close()
    if status != 128 + signal.SIGTERM:
        raise AssertionError('status %d after SIGTERM' % status)
    mask = termios.ECHO | termios.ICANON | termios.ISIG
    if after & mask != mask:
        raise AssertionError('terminal mode %#x after SIGTERM' % after)


def check_continued(binary, work, home):
    """Stopped (Ctrl-Z) while the editor or the tracer waits, and continued
    after the shell has put the terminal back in its own line mode with
    echo (as a shell does), the interpreter takes its own mode again at
    once: the line goes on being edited, and a tracer key needs no Enter."""
    s = session(binary, work, home)
    s.settle()

    def stop_and_continue(what):
        os.kill(s.pid, signal.SIGSTOP)
        time.sleep(0.1)
        attrs = termios.tcgetattr(s.master)
        attrs[3] |= termios.ICANON | termios.ECHO
        termios.tcsetattr(s.master, termios.TCSANOW, attrs)
        os.kill(s.pid, signal.SIGCONT)
        s.settle()
        if termios.tcgetattr(s.master)[3] & (termios.ICANON | termios.ECHO):
            raise AssertionError('line mode after a stop %s' % what)

    s.type('(iplus 1 2 X')
    stop_and_continue('in the editor')
    s.type(')', LEFT, LEFT, '0', '\n', '(trace)\n', '\n', '(iplus 1 1 Y)\n')
    stop_and_continue('at a tracer key')
    s.type('a', '(quit)\n')
    if s.finish() != 0:
        raise AssertionError('stopped session failed')
    expect_lines(s.screen(), ['?-(iplus 1 2 0X)', 'No', '?-(trace)',
                              ' Exit (trace)', 'yes', '?-(iplus 1 1 Y)',
                              ' Call (iplus 1 1 _0_0)a', '?-(quit)',
                              'Bye ...'], 'continued')


def check_resized(binary, work, home):
    """A terminal made narrower while a line is edited: the editor lays
    the line out for the new width (SIGWINCH), so moving in a line longer
    than it shows the characters where they are."""
    s = session(binary, work, home)
    s.settle()
    fcntl.ioctl(s.master, termios.TIOCSWINSZ, struct.pack('HHHH', 24, 40, 0, 0))
    s.settle()
    start = len(s.raw)
    s.type('(string_concat "aaaaaaaaaaaaaaaaaaaa" "bbbbbbbbbbbbbbbbbbbbbbbbbb" S)',
           '\x01', '\x06', '\x06', 'X')
    s.settle()
    shown = s.raw[start:]
    s.type('\x03', '(quit)\n')
    if s.finish() != 0:
        raise AssertionError('resized session failed')
    wide = ptyharness.WIDTH
    ptyharness.WIDTH = 40
    try:
        screen = ptyharness.Screen()
        screen.feed(b'?-' + shown)
        lines = screen.text()
    finally:
        ptyharness.WIDTH = wide
    expect_lines(lines, ['?-(sXtring_concat "aaaaaaaaaaaaaaaaaaaa"',
                         ' "bbbbbbbbbbbbbbbbbbbbbbbbbb" S)'], 'resized')


def check_manual(path, screen):
    with open(path, encoding='utf-8') as f:
        lines = f.read().split('\n')
    blocks = 0
    for i, line in enumerate(lines):
        if line.strip() != '<!-- editor: session -->':
            continue
        start = i + 1
        while not lines[start].startswith('```'):
            start += 1
        end = start + 1
        while not lines[end].startswith('```'):
            end += 1
        expect_lines(screen, lines[start + 1:end], '%s:%d' % (path, i + 1))
        blocks += 1
    if blocks == 0:
        raise AssertionError('no editor screen in %s' % path)


def check_log(binary, work):
    """The log of the terminal session is the log of the same lines piped:
    the lines as they were when Enter was pressed, nothing dropped ones."""
    with open(os.path.join(work, 'log.txt'), 'rb') as f:
        at_terminal = f.read()
    typed = ('(logging "piped.txt")\n(iplus 1 2 X)\n(iplus 1 2 X)\n'
             '(iplus 1 20 X)\n(string_length "abc" N)\n(consult "fam.pl")\n'
             '((iplus 1\n2 X))\n(string_length "a\nb" N)\n'
             '(string_length "\xc3\xa9" N)\n(string_length "\xe9" N)\n'
             '((writes "Name: ") (read X))\nhello\n(parent tom X)\ny\n'
             '(nologging)\n')
    subprocess.run([binary], input=typed.encode('latin-1'), cwd=work,
                   stdout=subprocess.DEVNULL, check=True)
    with open(os.path.join(work, 'piped.txt'), 'rb') as f:
        piped = f.read()
    if at_terminal != piped.replace(b'piped.txt', b'log.txt'):
        raise AssertionError('log at the terminal %r, piped %r'
                             % (at_terminal, piped))


def check_second_session(binary, work, home):
    """The history of the first session is there in the next."""
    s = session(binary, work, home)
    s.settle()
    s.type(UP, UP, UP, '\n', 'again\n', '(quit)\n')
    if s.finish() != 0:
        raise AssertionError('second session failed')
    expect_lines(s.screen(), ['?-((writes "Name: ") (read X))',
                              'Name: again', 'yes', 'X = again'], 'recalled')


def check_no_history_file(binary, work, home):
    """Without HOME, or with a HOME that cannot be written, a session
    works and leaves no history file."""
    s = session(binary, work, home)
    s.settle()
    s.type('(iplus 2 2 X)\n', UP, '\n', '(quit)\n')
    if s.finish() != 0:
        raise AssertionError('session without a history file failed')
    expect_lines(s.screen(), ['?-(iplus 2 2 X)', 'yes', 'X = 4'] * 2,
                 'no history file')
    if os.path.exists(os.path.join(work, '.quarvel_history')):
        raise AssertionError('a history file in the working folder')


def check_listing(binary, work, home):
    """Tab twice lists the names that fit in order, atoms and file names
    alike, whatever order the directory holds them in."""
    folder = os.path.join(work, 'many')
    os.mkdir(folder)
    names = ['f%02d' % n for n in (7, 3, 11, 0, 9, 5, 1, 10, 4, 8, 2, 6)]
    for name in names:
        open(os.path.join(folder, name), 'w').close()
    s = session(binary, work, home)
    s.settle()
    s.type('(see "many/f\t', CTRL_C, '(se\t\t', CTRL_C, '(quit)\n')
    if s.finish() != 0:
        raise AssertionError('listing session failed')
    listed = ' '.join(s.screen()).split()
    files = [w for w in listed if re.fullmatch(r'f\d\d', w)]
    if files != sorted(names):
        raise AssertionError('file names listed %r' % files)
    if 'see' not in listed or listed[listed.index('see'):][:3] != [
            'see', 'seeing', 'seen']:
        raise AssertionError('builtins listed %r' % listed)


def main():
    binary = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as top:
        work = os.path.join(top, 'work')
        home = os.path.join(top, 'home')
        os.mkdir(work)
        os.mkdir(home)
        write_files(work, {**FILES, 'fam.pl': PROGRAM})
        screen = check_editing(binary, work, home)
        if len(sys.argv) > 2:
            check_manual(sys.argv[2], screen)
        check_log(binary, work)
        check_second_session(binary, work, home)
        check_interrupts(binary, work, home)
        check_listing(binary, work, home)
        check_terminated(binary, work, home)
        check_continued(binary, work, home)
        check_resized(binary, work, home)
        check_no_history_file(binary, work, None)
        check_no_history_file(binary, work, os.path.join(top, 'missing'))
        if os.path.exists(os.path.join(top, 'missing')):
            raise AssertionError('a HOME that was not there was made')
    print('line editor ok')


if __name__ == '__main__':
    main()
