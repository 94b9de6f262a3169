#!/usr/bin/env bash
# Fills the seed corpora from the transcript tests: make_seeds.sh <folder>
# makes <folder>/source (every program file of tests/golden: source files,
# start-up files, initial queries), <folder>/session (every typed `stdin`)
# and <folder>/config (every quarvel.inf on one line, alone and followed by
# its case's typed input), <folder>/check (the source seeds again), and adds
# the hand-made seeds and past findings of fuzz/seeds.
set -eu
cd "$(dirname "$0")/.."
out=$1
mkdir -p "$out/source" "$out/session" "$out/config"
for case_dir in tests/golden/*/*/; do
  name=$(echo "${case_dir%/}" | sed 's|^tests/golden/||; s|/|_|g')
  for f in "$case_dir"*; do
    [ -f "$f" ] || continue
    base=$(basename "$f")
    case $base in
      stdin) cp "$f" "$out/session/$name" ;;
      quarvel.inf)
        { tr '\n' ' ' < "$f"; echo; } > "$out/config/$name"
        [ -f "${case_dir}stdin" ] &&
          cat "$out/config/$name" "${case_dir}stdin" > "$out/config/${name}_typed"
        ;;
      expected | args | status | stderr) ;;
      *) [ -s "$f" ] && cp "$f" "$out/source/${name}_$base" ;;
    esac
  done
done
# The checker reads the same programs.
mkdir -p "$out/check"
cp "$out"/source/* "$out/check"/ 2> /dev/null || true
for target in source session config check; do
  [ -d "fuzz/seeds/$target" ] && cp fuzz/seeds/"$target"/* "$out/$target"/ 2> /dev/null || true
done
echo "seeds: $(ls "$out/source" | wc -l) source, $(ls "$out/session" | wc -l)" \
  "session, $(ls "$out/config" | wc -l) config"
