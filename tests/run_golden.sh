#!/usr/bin/env bash
# Runs one golden transcript: copies the case folder into a scratch
# directory, runs the interpreter there with the case's `args` (one per
# line) and `stdin`, and compares standard output with `expected` and the
# exit status with `status` (0 when absent). Files under `after/` must exist
# in the scratch directory afterwards with exactly that content. Links in a
# case folder are copied as the files they point to, so cases can share one
# program (the examples' cases link to examples/).
set -u
binary=$1
case_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -RL "$case_dir"/. "$scratch"/
rm -rf "$scratch/after" "$scratch/expected" "$scratch/status"
args=()
if [ -f "$case_dir/args" ]; then
  while IFS= read -r line || [ -n "$line" ]; do args+=("$line"); done < "$case_dir/args"
  rm -f "$scratch/args"
fi
want_status=0
[ -f "$case_dir/status" ] && want_status=$(tr -d '[:space:]' < "$case_dir/status")
(cd "$scratch" && timeout "${GOLDEN_TIMEOUT:-20}" "$binary" "${args[@]}" < stdin > actual_output 2> actual_stderr)
status=$?
failed=0
if ! cmp -s "$case_dir/expected" "$scratch/actual_output"; then
  echo "standard output differs (expected, actual):"
  diff -a "$case_dir/expected" "$scratch/actual_output" | head -n 60
  failed=1
fi
if [ "$status" != "$want_status" ]; then
  echo "exit status $status, expected $want_status"
  failed=1
fi
if [ -f "$case_dir/stderr" ] && ! cmp -s "$case_dir/stderr" "$scratch/actual_stderr"; then
  echo "standard error differs:"
  diff -a "$case_dir/stderr" "$scratch/actual_stderr" | head -n 20
  failed=1
elif [ ! -f "$case_dir/stderr" ] && [ -s "$scratch/actual_stderr" ]; then
  echo "unexpected standard error:"
  head -n 20 "$scratch/actual_stderr"
  failed=1
fi
if [ -d "$case_dir/after" ]; then
  while IFS= read -r -d '' want; do
    rel=${want#"$case_dir/after/"}
    if ! cmp -s "$want" "$scratch/$rel"; then
      echo "file $rel differs (expected, actual):"
      diff -a "$want" "$scratch/$rel" | head -n 40
      failed=1
    fi
  done < <(find "$case_dir/after" -type f -print0)
fi
exit $failed
