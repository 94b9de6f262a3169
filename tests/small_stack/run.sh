#!/usr/bin/env bash
# Usage: tests/small_stack/run.sh BINARY KB CASE_DIR...
#
# Runs golden transcripts with the host stack limited to KB kilobytes. No
# walk of a term (reading, printing, copying, unifying, listing ancestors)
# may depend on the host stack, so terms nested 10000 levels deep must read,
# print and list exactly as they do under the usual limit.
set -u
binary=$1
kb=$2
shift 2
ulimit -s "$kb" || exit 1
failed=0
for case_dir in "$@"; do
  if ! bash "$(dirname "$0")/../run_golden.sh" "$binary" "$case_dir"; then
    echo "with a stack of $kb KB: $case_dir"
    failed=1
  fi
done
exit $failed
