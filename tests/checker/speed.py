#!/usr/bin/env python3
"""Checking a program of 2,000 clauses (facts and rules over 120 predicates,
100 KB) takes under 50 ms: the best of five runs of quarvel --check, start-up
included. Usage: speed.py QUARVEL"""
import os
import random
import subprocess
import sys
import tempfile
import time

LIMIT = 0.050
random.seed(3)
names = ["p%d" % i for i in range(120)]
lines = []
for i in range(2000):
    n = random.choice(names)
    if i % 3 == 0:
        lines.append('(%s a%d "text %d" %d (x y z) 2.5)' % (n, i, i, i))
    else:
        lines.append("((%s X Y) (%s Y Z) (iplus X 1 W) (display W) (%s Z X))"
                     % (n, random.choice(names), random.choice(names)))
folder = tempfile.mkdtemp()
path = os.path.join(folder, "big.pl")
with open(path, "w") as f:
    f.write("\n".join(lines) + "\n")
times = []
for _ in range(5):
    start = time.perf_counter()
    subprocess.run([sys.argv[1], "--check", path], capture_output=True)
    times.append(time.perf_counter() - start)
best = min(times)
os.remove(path)
os.rmdir(folder)
print("2000 clauses checked in %.1f ms" % (best * 1000))
sys.exit(0 if best < LIMIT else 1)
