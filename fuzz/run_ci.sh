#!/usr/bin/env bash
# CI fuzzing: builds the four targets, seeds them from the transcript tests
# and fuzzes each for a bounded time: run_ci.sh [seconds per target, default
# 60]. Fails on any crash, sanitizer report, input that runs past the
# per-input limit (QFUZZ_TIMEOUT, 25 s here: generous, since the instrumented
# build runs some ten times slower than a release build and a CI machine may
# be small) or exit status outside 0, 1, 2, 3.
# Needs clang++ and its fuzzer runtime (Debian: clang-14, libclang-rt-14-dev).
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=build-fuzz-ci
bash fuzz/build.sh "$out"
rm -rf "$out/corpus" "$out/artifacts" "$out/tmp"
mkdir -p "$out/tmp"
export TMPDIR="$PWD/$out/tmp"  # the targets' scratch folders
bash fuzz/make_seeds.sh "$out/corpus"
# Symbolized reports when the LLVM tools are there (Debian: llvm-14).
for s in /usr/lib/llvm-14/bin/llvm-symbolizer /usr/bin/llvm-symbolizer; do
  [ -x "$s" ] && { export ASAN_SYMBOLIZER_PATH=$s; break; }
done
passed=0
failed=0
for target in source session config check; do
  art="$PWD/$out/artifacts/$target"
  log="$PWD/$out/$target.log"
  mkdir -p "$art"
  echo "fuzzing $target for $seconds s"
  set +e
  # A small quarantine keeps the fuzzer's process small, and so its fork
  # cheap; the interpreter allocates nothing after start-up.
  UBSAN_OPTIONS=print_stacktrace=1 ASAN_OPTIONS=quarantine_size_mb=16 \
    QFUZZ_TIMEOUT=${QFUZZ_TIMEOUT:-25} \
    "$out/fuzz_$target" \
    -max_total_time="$seconds" -timeout=120 -rss_limit_mb=4096 \
    -max_len=8192 -dict="$PWD/fuzz/quarvel.dict" -print_final_stats=1 -artifact_prefix="$art/" \
    "$PWD/$out/corpus/$target" > "$log" 2>&1
  status=$?
  set -e
  if [ "$status" = 0 ] && [ -z "$(ls -A "$art")" ]; then
    passed=$((passed + 1))
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$log" | tail -n 2
  else
    failed=$((failed + 1))
    echo "fuzz target $target failed (status $status); the end of its log:"
    grep -v '^#[0-9]' "$log" | tail -n 60
    for f in "$art"/*; do
      [ -f "$f" ] || continue
      echo "input $f (base64):"
      base64 -w 0 "$f"
      echo
    done
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" = 0 ]
