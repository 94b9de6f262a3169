#!/usr/bin/env python3
"""The line editor's history file, ~/.quarvel_history, under what a home
folder may hold: a history that cannot be read (an injected EIO) or is too
large is never written over; two sessions at once keep both their entries;
a symbolic link stays a link (to a file elsewhere, which is rewritten; to
/dev/null, which keeps history off); a link to /dev/zero and a FIFO are
never read or waited on; a session killed while it saves leaves nothing
beside the history. Nothing but the history file is ever touched.

Usage: history.py <interpreter binary> <libfault_inject.so>
"""
import os
import re
import signal
import sys
import tempfile
import time

from ptyharness import FILES, Session, expect_lines, write_files

COOKIE = '_HiStOrY_V2_\n'
HISTORY = '.quarvel_history'
UP = '\x1b[A'


def session(binary, work, home, fault=None):
    """A session at an xterm, with the injected fault's settings."""
    saved = dict(os.environ)
    if fault:
        os.environ.update(fault)
        os.environ['LD_PRELOAD'] = SHIM
        os.environ['ASAN_OPTIONS'] = (os.environ.get('ASAN_OPTIONS', '') +
                                      ':verify_asan_link_order=0')
    try:
        s = Session([binary], work, 'xterm', home)
    finally:
        os.environ.clear()
        os.environ.update(saved)
    s.settle()
    return s


def one_query(binary, work, home, query='(iplus 2 2 X)', fault=None):
    """A session that answers one query and quits."""
    s = session(binary, work, home, fault)
    s.type(query + '\n', '(quit)\n')
    if s.finish() != 0:
        raise AssertionError('session of %r failed' % query)
    expect_lines(s.screen(), ['?-' + query, 'yes'], query)


def entries(path):
    with open(path) as f:
        text = f.read()
    if not text.startswith(COOKIE):
        raise AssertionError('%s starts %r' % (path, text[:20]))
    return text[len(COOKIE):].split('\n')[:-1]


def folder_holds(home, names, what):
    if sorted(os.listdir(home)) != sorted(names):
        raise AssertionError('%s: the home folder holds %r'
                             % (what, os.listdir(home)))


def fresh_home(top, name):
    home = os.path.join(top, name)
    os.mkdir(home)
    return home


def check_unreadable(binary, work, top):
    """EIO on the history's read, or a history past the bound: the session
    goes on, and the file stays as it was."""
    big = COOKIE + ''.join('(display (entry %d))\n' % i
                           for i in range(100000))
    for what, text, fault in (
            ('EIO', COOKIE + '(display kept)\n',
             {'FAULT_CALL': 'read', 'FAULT_PATH': HISTORY}),
            ('too large', big, None)):
        home = fresh_home(top, 'unreadable-' + what.replace(' ', '-'))
        path = os.path.join(home, HISTORY)
        with open(path, 'w') as f:
            f.write(text)
        one_query(binary, work, home, fault=fault)
        with open(path) as f:
            if f.read() != text:
                raise AssertionError('%s: the history was written over' % what)
        folder_holds(home, [HISTORY], what)


def check_two_sessions(binary, work, top):
    """Two sessions at once: each save adds to what the other saved."""
    home = fresh_home(top, 'two')
    first = session(binary, work, home)
    second = session(binary, work, home)
    first.type('(iplus 1 1 X)\n')
    first.expect(re.escape('X = 2'))
    second.type('(iplus 2 2 Y)\n')
    second.expect(re.escape('Y = 4'))
    first.type('(iplus 3 3 Z)\n', '(quit)\n')
    second.type('(quit)\n')
    if first.finish() != 0 or second.finish() != 0:
        raise AssertionError('two sessions failed')
    got = entries(os.path.join(home, HISTORY))
    want = ['(iplus\\0401\\0401\\040X)', '(iplus\\0402\\0402\\040Y)',
            '(iplus\\0403\\0403\\040Z)', '(quit)']
    if [e for e in got if e != '(quit)'] != [w for w in want if w != '(quit)']:
        raise AssertionError('two sessions left %r' % got)


def check_recalled(binary, work, top):
    """Blanks, backslashes, the text of a control character's escape and a
    character beyond ASCII come back from the file as typed."""
    home = fresh_home(top, 'recalled')
    query = '(writes "a  b\\\\c \xc3\xa9 \\^A \\M-x end")'
    lines = ['?-' + query, query[9:-2] + 'yes']
    for keys in ([query + '\n'], [UP, UP, '\n']):  # (quit) is the last
        s = session(binary, work, home)
        s.type(*keys, '(quit)\n')
        if s.finish() != 0:
            raise AssertionError('session of %r failed' % keys)
        expect_lines(s.screen(), lines, 'recalled')


def check_links(binary, work, top):
    """A link to a file elsewhere stays a link and its file gets the entry;
    a link to /dev/null keeps history off."""
    home = fresh_home(top, 'linked')
    dotfiles = fresh_home(top, 'dotfiles')
    target = os.path.join(dotfiles, 'history')
    with open(target, 'w') as f:
        f.write(COOKIE + '(display old)\n')
    path = os.path.join(home, HISTORY)
    os.symlink(target, path)
    one_query(binary, work, home)
    if os.readlink(path) != target:
        raise AssertionError('the link to a file was replaced')
    if entries(target)[:2] != ['(display\\040old)', '(iplus\\0402\\0402\\040X)']:
        raise AssertionError('the linked file holds %r' % entries(target))
    folder_holds(dotfiles, ['history'], 'linked file')
    for device in ('/dev/null', '/dev/zero'):
        home = fresh_home(top, 'device' + device.replace('/', '-'))
        path = os.path.join(home, HISTORY)
        os.symlink(device, path)
        one_query(binary, work, home)  # /dev/zero is never read without end
        if os.readlink(path) != device:
            raise AssertionError('the link to %s was replaced' % device)
        folder_holds(home, [HISTORY], device)


def check_fifo(binary, work, top):
    """A FIFO as the history is neither waited on nor replaced."""
    home = fresh_home(top, 'fifo')
    path = os.path.join(home, HISTORY)
    os.mkfifo(path)
    one_query(binary, work, home)
    if not os.path.exists(path) or not os.path.stat.S_ISFIFO(
            os.lstat(path).st_mode):
        raise AssertionError('the FIFO was replaced')
    folder_holds(home, [HISTORY], 'FIFO')


def check_killed_save(binary, work, top):
    """SIGKILL while a save writes out its new file, or closes it (each made
    to wait there): the home folder holds the history alone, whole."""
    for call, where in (('fflush', '/'), ('fclose', '/' + HISTORY + '.')):
        home = fresh_home(top, 'killed-' + call)
        path = os.path.join(home, HISTORY)
        with open(path, 'w') as f:
            f.write(COOKIE + '(display\\040old)\n')
        s = session(binary, work, home, {'FAULT_CALL': call,
                                         'FAULT_PATH': home + where,
                                         'FAULT_ERRNO': '0',
                                         'FAULT_SLEEP_MS': '3000'})
        try:
            s.type('(iplus 2 2 X)\n')
            time.sleep(1.0)
            os.kill(s.pid, signal.SIGKILL)
            s.proc.wait()
        finally:
            s.close()
        folder_holds(home, [HISTORY], 'killed in %s while saving' % call)
        if entries(path)[0] != '(display\\040old)':
            raise AssertionError('killed while saving: the history %r'
                                 % entries(path))


def main():
    global SHIM
    binary = os.path.abspath(sys.argv[1])
    SHIM = os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as top:
        work = os.path.join(top, 'work')
        os.mkdir(work)
        write_files(work, FILES)
        check_unreadable(binary, work, top)
        check_two_sessions(binary, work, top)
        check_recalled(binary, work, top)
        check_links(binary, work, top)
        check_fifo(binary, work, top)
        check_killed_save(binary, work, top)
    print('history file ok')


if __name__ == '__main__':
    main()
