#!/usr/bin/env bash
# Builds the interpreter and runs every test three times: a plain g++ build,
# a clang build without the line editor, and a g++ build under AddressSanitizer and
# UndefinedBehaviorSanitizer. Warnings are errors in all three. Where emcc is
# installed, the WebAssembly build runs the transcripts under node too.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
variants=(release sanitize)
command -v clang++ > /dev/null && variants=(release clang sanitize)
command -v emcc > /dev/null && variants+=(wasm)
for variant in "${variants[@]}"; do
  dir=build-test-$variant
  flags=(-DCMAKE_BUILD_TYPE=Release -DPR_WERROR=ON)
  compiler=g++
  configure=(cmake)
  case $variant in
    clang) compiler=clang++ flags+=(-DPR_LIBEDIT=OFF) ;;
    sanitize) flags=(-DCMAKE_BUILD_TYPE=Debug -DPR_WERROR=ON -DPR_SANITIZE=ON) ;;
    wasm) compiler=em++ configure=(emcmake cmake) ;;
  esac
  echo "== $variant build"
  CXX=$compiler "${configure[@]}" -S . -B "$dir" "${flags[@]}" > /dev/null
  cmake --build "$dir" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=0 ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
