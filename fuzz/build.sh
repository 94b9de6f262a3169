#!/usr/bin/env bash
# Builds the two fuzz targets with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer: build.sh [output folder, default
# build-fuzz-targets]. Every module of the interpreter but host/main.cpp is
# compiled with coverage instrumentation and linked with each target.
# Needs clang++ (14 or later) and its fuzzer runtime (Debian: clang-14 and
# libclang-rt-14-dev).
set -eu
cd "$(dirname "$0")/.."
out=${1:-build-fuzz-targets}
cxx=${CXX_FUZZ:-}
if [ -z "$cxx" ]; then
  for c in clang++-14 clang++; do
    command -v "$c" > /dev/null && { cxx=$c; break; }
  done
fi
[ -n "$cxx" ] || { echo "build.sh: clang++ not found (install clang-14)" >&2; exit 1; }
mkdir -p "$out/obj"
common=(-std=c++20 -g -O1 -fno-exceptions -fno-rtti -fno-omit-frame-pointer
        -fsanitize=address,undefined -fno-sanitize-recover=all -I.
        -Wall -Wextra -Werror)
sources=$(ls core/*.cpp host/*.cpp reader/*.cpp printer/*.cpp database/*.cpp \
             engine/*.cpp builtins/*.cpp | grep -v '_test\.cpp$' | grep -v '^host/main\.cpp$')
jobs=$(nproc 2>/dev/null || echo 2)
printf '%s\n' $sources | xargs -P "$jobs" -I{} sh -c \
  'o="$0/obj/$(echo {} | tr / _).o"; exec "$@" -c {} -o "$o"' \
  "$out" "$cxx" "${common[@]}" -fsanitize=fuzzer-no-link
wraps=(-Wl,--wrap=exit -Wl,--wrap=fopen -Wl,--wrap=_Z9bi_repeatv
       -Wl,--wrap=_Z9bi_gennumv -Wl,--wrap=_Z12show_messagePKc)
# The runner is not instrumented: it names the linker's bounds of the
# coverage counters, which an instrumented unit declares differently, and
# its own branches are no coverage of the interpreter.
"$cxx" "${common[@]}" -c fuzz/fuzz_runner.cpp -o "$out/fuzz_runner.o"
for target in source session config; do
  "$cxx" "${common[@]}" -fsanitize=fuzzer "${wraps[@]}" \
    "$out/fuzz_runner.o" "fuzz/fuzz_$target.cpp" "$out"/obj/*.o \
    -o "$out/fuzz_$target"
done
echo "built the fuzz targets in $out"
