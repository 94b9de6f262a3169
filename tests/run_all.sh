#!/usr/bin/env bash
# Builds the interpreter and runs every test twice: a plain build, then a
# build under AddressSanitizer and UndefinedBehaviorSanitizer. Warnings are
# errors in both.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
for variant in release sanitize; do
  dir=build-test-$variant
  flags=(-DCMAKE_BUILD_TYPE=Release -DPR_WERROR=ON)
  [ "$variant" = sanitize ] && flags=(-DCMAKE_BUILD_TYPE=Debug -DPR_WERROR=ON -DPR_SANITIZE=ON)
  cmake -S . -B "$dir" "${flags[@]}" > /dev/null
  cmake --build "$dir" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=0 ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
