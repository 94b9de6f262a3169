#!/usr/bin/env bash
# Copies the committed tree (HEAD) into a folder and builds the fuzz targets
# there with the working copy's fuzz/ sources: snapshot.sh <folder>. Long
# fuzzing runs use it, so that half-finished edits in the work tree are not
# fuzzed. The repository itself is only read.
set -eu
cd "$(dirname "$0")/.."
dest=$1
rm -rf "$dest"
mkdir -p "$dest"
git archive HEAD | tar -x -C "$dest"
rm -rf "$dest/fuzz"
cp -R fuzz "$dest/fuzz"
bash "$dest/fuzz/build.sh" "$dest/build-fuzz-targets"
