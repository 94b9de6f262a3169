#!/usr/bin/env bash
# Usage: bench/run.sh [-r RUNS] [NAME ...]
#
# Builds the interpreter in Release (build-bench-release), then for each
# benchmark (all of them, or the NAMEs given):
#  - checks that the (check) answer of the list-dialect program is the text
#    that the standard Prolog program prints with swipl (when swipl is
#    installed; without it, only that (check) answers yes);
#  - times RUNS rounds (default 7), each round running, in this order,
#    quarvel with (bench N), swipl -O with bench(N), quarvel with (bench 0)
#    and swipl -O with bench(0), so that both systems see the same state of
#    the machine;
#  - reports for each system the best (shortest) of its N runs less the
#    best of its 0 runs (start-up and loading), and the ratio of the two.
#    The best run is the one least disturbed by the rest of the machine.
# Every timed run is pinned to one core with taskset (when it exists): the
# core BENCH_CPU names, by default the last one, so that both systems run
# on the same core and neither is moved between cores mid-run. Single wall
# times on a shared machine vary by half again from run to run: trust the
# minimum of several rounds, never one, and count instructions with
# bench/callgrind.sh for a figure that load does not move.
# Wall-clock time is read from bash's EPOCHREALTIME (date +%s%N where the
# shell lacks it). SWIPL names the swipl to use; SWIPL= times quarvel alone.
# Exits with status 1 when a check differs or a run fails.
set -eu
cd "$(dirname "$0")/.."

# name:N, N chosen so that one timed run takes about a second.
benchmarks=(nrev:45000 queens:170 qsort:30000 deriv:140000 zebra:800 loop:25000
  hanoi:60000 primes:30000 facts:3000000 collect:40000)
nrev_inferences=496

runs=7
if [ "${1:-}" = -r ]; then
  runs=$2
  shift 2
fi
selected=("$@")

build_dir=build-bench-release
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "building $build_dir ..."
if ! { cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DPR_TESTS=OFF &&
  cmake --build "$build_dir" -j "$(nproc 2>/dev/null || echo 2)" --target quarvel; } \
  > "$scratch/build.log" 2>&1; then
  cat "$scratch/build.log"
  exit 1
fi
quarvel=$(realpath "$build_dir/quarvel")
pin=()
if command -v taskset > /dev/null; then
  cpus=$(nproc 2>/dev/null || echo 1)
  pin=(taskset -c "${BENCH_CPU:-$((cpus - 1))}")
fi
swipl=${SWIPL-$(command -v swipl || true)}
[ -n "$swipl" ] || echo "swipl not found (Debian: apt-get install swi-prolog-nox):" \
  "timing quarvel alone"

now_us() {
  if [ -n "${EPOCHREALTIME:-}" ]; then
    echo "${EPOCHREALTIME//[!0-9]/}"
  else
    echo $(($(date +%s%N) / 1000))
  fi
}

# run_quarvel NAME QUERY: runs QUERY and (quit) in bench/NAME; the output
# goes to $scratch/out.
run_quarvel() {
  (cd "bench/$1" && printf '%s\n(quit)\n' "$2" | "${pin[@]}" "$quarvel" "$1.pl") > "$scratch/out"
}

run_swipl() {
  (cd "bench/$1" && "${pin[@]}" "$swipl" -O -f none -g "$2" -t halt "$1.pro") > "$scratch/out"
}

# The text of the one answer in $scratch/out: what follows the banner and
# the prompt, up to the line "yes".
quarvel_answer() {
  tail -n +3 "$scratch/out" | sed -e '1s/^?-//' -e '/^yes$/,$d'
}

check() {
  local name=$1
  run_quarvel "$name" "(check)"
  if ! grep -qx 'yes' "$scratch/out"; then
    echo "$name: (check) did not answer yes:"
    cat "$scratch/out"
    return 1
  fi
  [ -n "$swipl" ] || return 0
  quarvel_answer > "$scratch/quarvel.answer"
  run_swipl "$name" check
  if ! cmp -s "$scratch/quarvel.answer" "$scratch/out"; then
    echo "$name: (check) differs from the standard Prolog result (quarvel, swipl):"
    diff "$scratch/quarvel.answer" "$scratch/out" | head -n 20
    return 1
  fi
}

# timed SYSTEM NAME N: runs one benchmark and prints the microseconds it
# took; fails when the run does not end as it should.
timed() {
  local system=$1 name=$2 n=$3 start end
  start=$(now_us)
  if [ "$system" = quarvel ]; then
    run_quarvel "$name" "((bench $n))"
    end=$(now_us)
    printf 'QUARVEL 2.O  \nby Ostravin\n?-yes\n?-Bye ...\n' | cmp -s - "$scratch/out" || {
      echo "quarvel (bench $n) of $name ended unexpectedly:" >&2
      cat "$scratch/out" >&2
      return 1
    }
  else
    run_swipl "$name" "bench($n)" || {
      echo "swipl bench($n) of $name failed" >&2
      return 1
    }
    end=$(now_us)
  fi
  echo $((end - start))
}

best() {
  sort -n | head -n 1
}

# seconds MICROSECONDS_N MICROSECONDS_0: net time in seconds.
seconds() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (a - b) / 1e6 }'
}

failed=0
table="$scratch/table"
: > "$table"
for entry in "${benchmarks[@]}"; do
  name=${entry%%:*}
  n=${entry#*:}
  if [ ${#selected[@]} -gt 0 ] && [[ " ${selected[*]} " != *" $name "* ]]; then
    continue
  fi
  echo "running $name ..."
  if ! check "$name"; then
    failed=1
    continue
  fi
  : > "$scratch/q.n"; : > "$scratch/q.0"; : > "$scratch/s.n"; : > "$scratch/s.0"
  for ((i = 0; i < runs; i++)); do
    timed quarvel "$name" "$n" >> "$scratch/q.n" || failed=1
    [ -z "$swipl" ] || timed swipl "$name" "$n" >> "$scratch/s.n" || failed=1
    timed quarvel "$name" 0 >> "$scratch/q.0" || failed=1
    [ -z "$swipl" ] || timed swipl "$name" 0 >> "$scratch/s.0" || failed=1
  done
  q=$(seconds "$(best < "$scratch/q.n")" "$(best < "$scratch/q.0")")
  q0=$(seconds "$(best < "$scratch/q.0")" 0)
  s=-
  s0=-
  if [ -n "$swipl" ]; then
    s=$(seconds "$(best < "$scratch/s.n")" "$(best < "$scratch/s.0")")
    s0=$(seconds "$(best < "$scratch/s.0")" 0)
  fi
  echo "$name $n $q $s $q0 $s0" >> "$table"
done

echo
echo "Net times in seconds: best of $runs runs of (bench N) less best of" \
  "$runs runs of (bench 0)."
awk '
  function ratio(q, s) { return (s == "-" || q <= 0) ? "-" : sprintf("%.2f", s / q) }
  BEGIN { printf "%-10s %8s %10s %10s %14s\n", "benchmark", "N", "quarvel", "swipl -O",
          "swipl/quarvel" }
  { printf "%-10s %8d %10.3f %10s %14s\n", $1, $2, $3, $4, ratio($3, $4) }
' "$table"
awk -v li="$nrev_inferences" '
  function lips(n, t) { return (t == "-" || t <= 0) ? "-" : sprintf("%.1f", li * n / t / 1e6) }
  $1 == "nrev" { printf "\nnrev: %s million LIPS with quarvel, %s with swipl -O" \
                 " (%d logical inferences a run)\n", lips($2, $3), lips($2, $4), li }
' "$table"
awk 'NR == 1 { printf "\nstart-up and loading, best of the (bench 0) runs, seconds:\n" }
  { printf "  %-10s quarvel %s, swipl -O %s\n", $1, $5, $6 }' "$table"
exit $failed
