#!/usr/bin/env python3
"""Runs the soak program twice, a short run and a run of over ten million
logical inferences, and checks that both give the same answers, that the
long run's free space at the end is the short run's, and that its peak
resident size is no larger than the short run's plus a small margin."""
import os, resource, shutil, subprocess, sys, tempfile

binary, here = sys.argv[1], os.path.dirname(os.path.abspath(__file__))
QUERY = "(soak {n})\n(space_left H S C T E M)\n(quit)\n"


def run(n):
    scratch = tempfile.mkdtemp()
    try:
        shutil.copy(os.path.join(here, "soak.pl"), scratch)
        with open(os.path.join(scratch, "quarvel.inf"), "w") as f:
            f.write("8000 8000 20000 12000 24000 2000 1000 1000\n")
        open(os.path.join(scratch, "quarvel.ini"), "w").close()
        before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        proc = subprocess.run([binary, "soak.pl"], cwd=scratch, input=QUERY.format(n=n),
                              capture_output=True, text=True, timeout=600)
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
        with open(os.path.join(scratch, "soak.out")) as f:
            written = f.read()
        return proc, written, max(peak, before)
    finally:
        shutil.rmtree(scratch)


short, short_file, short_peak = run(300)
long, long_file, long_peak = run(21000)   # 21000 runs x 496 inferences: 10.4 million
failed = False
for name, a, b in (("status", short.returncode, long.returncode),
                   ("output", short.stdout, long.stdout),
                   ("file", short_file, long_file),
                   ("stderr", short.stderr, long.stderr)):
    if a != b:
        print(f"{name} differs between the short and the long run:\n{a!r}\n{b!r}")
        failed = True
if "yes" not in long.stdout or long.returncode != 0:
    print("the long run did not answer yes:\n" + long.stdout)
    failed = True
if long_peak > short_peak + 512:   # kilobytes
    print(f"peak resident size grew: {short_peak} KB short, {long_peak} KB long")
    failed = True
sys.exit(1 if failed else 0)
