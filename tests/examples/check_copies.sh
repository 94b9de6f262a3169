#!/usr/bin/env bash
# Fails when an example program is not run by a transcript case, or a case
# holds a copy of it that has drifted. Every examples/<name>.pl must have
# the case folder tests/golden/examples/<name>/ holding it (normally as a
# link to examples/), and any other case folder there that holds a file of
# that name must hold the same file.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
cases=$root/tests/golden/examples
failed=0
for program in "$root"/examples/*.pl; do
  name=$(basename "$program")
  if [ ! -f "$cases/${name%.pl}/$name" ]; then
    echo "no transcript case holds examples/$name as ${name%.pl}/$name"
    failed=1
  fi
  for copy in "$cases"/*/"$name"; do
    [ -f "$copy" ] || continue
    if ! cmp -s "$program" "$copy"; then
      echo "examples/$name and ${copy#"$root"/} differ:"
      diff "$program" "$copy" | head -n 20
      failed=1
    fi
  done
done
exit $failed
