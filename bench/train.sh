#!/usr/bin/env bash
# Usage: bench/train.sh QUARVEL PROFILE_DIR
#
# The training run of the profile-guided build: QUARVEL is the interpreter
# built with -fprofile-generate=PROFILE_DIR. Drops the profile of any earlier
# run, runs each benchmark's (check) and about a fiftieth of the (bench N)
# that bench/run.sh times, and marks the profile done with PROFILE_DIR/trained.
set -eu
quarvel=$(realpath "$1")
profile=$2
cd "$(dirname "$0")"
mkdir -p "$profile"
rm -f "$profile"/*.gcda "$profile/trained"
for run in nrev:1000 queens:4 qsort:600 deriv:3000 zebra:16 loop:500 hanoi:1200 \
  primes:600 facts:60000 collect:800; do
  name=${run%:*}
  (cd "$name" && printf '(check)\n((bench %s))\n(quit)\n' "${run#*:}" |
    "$quarvel" "$name.pl" > /dev/null)
done
touch "$profile/trained"
