#!/usr/bin/env bash
# Usage: bench/callgrind.sh [NAME [N]]
#
# Counts the machine instructions that quarvel executes for N runs of
# benchmark NAME (default nrev, N 1000) under valgrind's callgrind tool, less
# those of (bench 0), which are start-up and loading. Instruction counts
# hardly vary from one run to the next, unlike times on a busy machine.
# Prints the instructions per run, and for nrev per logical inference (496
# a run). Uses the Release build that bench/run.sh makes (it must exist).
set -eu
cd "$(dirname "$0")/.."
name=${1:-nrev}
n=${2:-1000}
quarvel=$(realpath build-bench-release/quarvel)
command -v valgrind > /dev/null || {
  echo "valgrind not found (Debian: apt-get install valgrind)" >&2
  exit 1
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# instructions N: total instructions of one interpreter run of (bench N).
instructions() {
  (cd "bench/$name" && printf '((bench %s))\n(quit)\n' "$1" |
    valgrind --tool=callgrind --callgrind-out-file="$scratch/out.$1" \
      "$quarvel" "$name.pl" > "$scratch/answer" 2> /dev/null)
  grep -qx '?-yes' "$scratch/answer" || {
    echo "(bench $1) of $name did not answer yes" >&2
    exit 1
  }
  awk '$1 == "summary:" { print $2 }' "$scratch/out.$1"
}

with_runs=$(instructions "$n")
without=$(instructions 0)
awk -v a="$with_runs" -v b="$without" -v n="$n" -v name="$name" 'BEGIN {
  per_run = (a - b) / n
  printf "%s: %.0f instructions a run (%d runs)\n", name, per_run, n
  if (name == "nrev") printf "nrev: %.1f instructions a logical inference\n", per_run / 496
}'
