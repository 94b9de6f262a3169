#!/usr/bin/env bash
# Every program of examples/ and bench/ (the list-syntax files: *.pl and
# the start-up files; bench/*.pro are the standard Prolog versions) checks
# without errors, and with exactly the warnings tests/checker/examples.txt
# lists. Those are all singleton variables the examples name on purpose,
# to say what the argument is (the (different X Y) that holds for any two
# terms, the H of a list whose head is passed over).
set -u
binary=$1
cd "$(dirname "$0")/../.."
files=(examples/*.pl examples/quarvel.ini bench/*/*.pl bench/*/quarvel.ini)
actual=$("$binary" --check "${files[@]}")
status=$?
want=$(grep -v '^#' tests/checker/examples.txt)
failed=0
if [ "$status" != 0 ]; then
  echo "--check exits with status $status"
  failed=1
fi
if [ "$actual" != "$want" ]; then
  echo "the warnings differ from tests/checker/examples.txt (expected, actual):"
  diff <(printf '%s\n' "$want") <(printf '%s\n' "$actual")
  failed=1
fi
[ "$failed" = 0 ] && echo "${#files[@]} files check clean"
exit $failed
