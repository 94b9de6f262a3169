#!/usr/bin/env bash
# Builds the four fuzz targets (source, session, config, check) with clang's
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer: build.sh
# [output folder, default build-fuzz-targets]. The modules of the
# interpreter, as CMakeLists.txt lists them in PR_CORE_SOURCES (all but
# host/main.cpp), are compiled with coverage instrumentation and the
# warnings CMakeLists.txt sets, as errors, and linked with each target.
# The runner wraps a few routines at link time (--wrap); the build fails
# when a wrapped routine is not defined by the modules, or no other module
# calls it, since the wrap would then change nothing.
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
# The warnings of the CMake build, as errors.
warnings=$(sed -n 's/^add_compile_options(\(-W[^)]*\))$/\1/p' CMakeLists.txt)
[ -n "$warnings" ] || { echo "build.sh: no warning options in CMakeLists.txt" >&2; exit 1; }
common=(-std=c++20 -g -O1 -fno-exceptions -fno-rtti -fno-omit-frame-pointer
        -fsanitize=address,undefined -fno-sanitize-recover=all -I.
        $warnings -Werror)
# The lines between "set(PR_CORE_SOURCES" and its ")", one source each.
sources=$(sed -n '/^set(PR_CORE_SOURCES$/,/^)$/{/^  [^ ]*\.cpp$/p}' CMakeLists.txt)
[ -n "$sources" ] || { echo "build.sh: no PR_CORE_SOURCES in CMakeLists.txt" >&2; exit 1; }
for f in $sources; do
  [ -f "$f" ] || { echo "build.sh: CMakeLists.txt lists $f, which is missing" >&2; exit 1; }
done
rm -f "$out"/obj/*.o
jobs=$(nproc 2>/dev/null || echo 2)
printf '%s\n' $sources | xargs -P "$jobs" -I{} sh -c \
  'o="$0/obj/$(echo {} | tr / _).o"; exec "$@" -c {} -o "$o"' \
  "$out" "$cxx" "${common[@]}" -fsanitize=fuzzer-no-link
# The wrapped routines of the interpreter (C++ names) and of the C library.
wrapped_own=(_Z9bi_repeatv _Z9bi_gennumv _Z12show_messagePKc)
wrapped_libc=(exit fopen)
# A call is wrapped only where it refers to the routine from another object.
for symbol in "${wrapped_own[@]}" "${wrapped_libc[@]}"; do
  if ! nm --undefined-only "$out"/obj/*.o | grep -qE "^ +U $symbol\$"; then
    echo "build.sh: no module calls $symbol: its wrap would change nothing" >&2
    exit 1
  fi
done
for symbol in "${wrapped_own[@]}"; do
  if ! nm --defined-only "$out"/obj/*.o | grep -qE " T $symbol\$"; then
    echo "build.sh: no module defines $symbol: rename its wrap too" >&2
    exit 1
  fi
done
wraps=()
for symbol in "${wrapped_libc[@]}" "${wrapped_own[@]}"; do
  wraps+=("-Wl,--wrap=$symbol")
done
# The runner is not instrumented: it names the linker's bounds of the
# coverage counters, which an instrumented unit declares differently, and
# its own branches are no coverage of the interpreter.
"$cxx" "${common[@]}" -c fuzz/fuzz_runner.cpp -o "$out/fuzz_runner.o"
for target in source session config check; do
  "$cxx" "${common[@]}" -fsanitize=fuzzer "${wraps[@]}" \
    "$out/fuzz_runner.o" "fuzz/fuzz_$target.cpp" "$out"/obj/*.o \
    -o "$out/fuzz_$target"
done
echo "built the fuzz targets in $out"
