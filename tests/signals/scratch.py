"""What the signal and fault tests share: a scratch folder with small zones
and an empty quarvel.ini, checks that note a failure and go on, a file read
back whole (None when it was never made), and the ordinary signal start."""
import os
import signal
import tempfile

FILES = {
    'quarvel.inf': '32000 32000 32000 32000 32000 32000 1000 1000\n',
    'quarvel.ini': '',
}

failures = []


def check(holds, what):
    if not holds:
        failures.append(what)
        print('FAILED: ' + what)


def read(path, binary=False):
    """The file's text; binary=True keeps every byte (as latin-1)."""
    try:
        with open(path, 'rb') as f:
            data = f.read()
    except FileNotFoundError:
        return None
    return data.decode('latin-1') if binary else data.decode()


def scratch(prefix, extra=None):
    d = tempfile.mkdtemp(prefix=prefix)
    for name, text in dict(FILES, **(extra or {})).items():
        with open(os.path.join(d, name), 'w') as f:
            f.write(text)
    return d


def default_signals():
    # A shell's background job starts with SIGINT ignored, and an ignored
    # signal stays ignored; these runs want the ordinary start.
    signal.signal(signal.SIGINT, signal.SIG_DFL)
