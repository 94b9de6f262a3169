#!/usr/bin/env bash
# The checker's figures are the interpreter's: for files of 1 to 45 clauses
# in a folder whose quarvel.inf makes the heap, then the string zone, small,
# --check reports an overflow exactly when consulting the file ends the
# interpreter with one. The clauses hold atoms new and old, strings, reals,
# integers, variables and nested lists, so every charge of a clause counts.
set -u
binary=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
printf '(colour red)\n((warm X) (colour X))\n' > quarvel.ini
failed=0
for sizes in "3000 32000" "32000 5000"; do
  printf '%s 32000 32000 32000 32000 1000 1000\n' "$sizes" > quarvel.inf
  flips=0
  for n in $(seq 1 45); do
    for ((i = 0; i < n; i++)); do
      printf '((r%d X) (g (h X) "s%d" 2.5) (k X 1 -2 a%d) | ())\n' \
        $((i % 3)) "$i" "$i"
    done > p.pl
    checked=$("$binary" --check p.pl | grep -c overflow)
    ran=$("$binary" p.pl < /dev/null | grep -c overflow)
    [ "$checked" = 1 ] && flips=$((flips + 1))
    if [ "$checked" != "$ran" ]; then
      echo "zones $sizes, $n clauses: --check finds $checked overflows, the interpreter $ran"
      failed=1
    fi
  done
  # The sweep must cross the point where the file stops fitting.
  if [ "$flips" = 0 ] || [ "$flips" = 45 ]; then
    echo "zones $sizes: no file crosses the overflow point"
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "the checker's overflow points are the interpreter's"
exit $failed
