#!/usr/bin/env bash
# Usage: bench/peaks.sh NAME [N [BINARY]]
#
# Finds, for each of the six zones of benchmark NAME, the least size in
# bytes with which the queries (check) and ((bench N)) still give the same
# output as with every zone at 65535 bytes; the other zones stay at 65535
# meanwhile. The zone's peak use is that size less one byte (the trail's:
# the size itself), since an allocation must stay strictly below the end of
# its zone. N defaults to 2; the loop of (bench N) takes about N/1250 bytes
# of control stack more for larger N. BINARY defaults to the Release build
# that bench/run.sh makes.
set -eu
cd "$(dirname "$0")/.."
name=$1
n=${2:-2}
binary=$(realpath "${3:-build-bench-release/quarvel}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -L "bench/$name/$name.pl" "$scratch/"
: > "$scratch/quarvel.ini"
sizes=(65535 65535 65535 65535 65535 65535 1000 1000)

# Runs the two queries with the zone sizes in "sizes"; the output goes to
# $scratch/out. Fails when the interpreter ends with a non-zero status.
run_queries() {
  echo "${sizes[*]}" > "$scratch/quarvel.inf"
  (cd "$scratch" && printf '(check)\n((bench %s))\n(quit)\n' "$n" |
    timeout 600 "$binary" "$name.pl" > out 2>&1)
}

fits() {
  run_queries && cmp -s "$scratch/out" "$scratch/reference"
}

run_queries || { echo "$name: fails even with the largest zones" >&2; exit 1; }
mv "$scratch/out" "$scratch/reference"
zones=(heap string control trail substitution temp)
for z in 0 1 2 3 4 5; do
  lo=0
  hi=65535
  sizes[z]=$lo
  if fits; then
    hi=$lo
  fi
  while ((hi - lo > 1)); do
    mid=$(((lo + hi) / 2))
    sizes[z]=$mid
    if fits; then hi=$mid; else lo=$mid; fi
  done
  sizes[z]=65535
  printf '%s %s least size %d\n' "$name" "${zones[z]}" "$hi"
done
