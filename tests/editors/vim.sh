#!/usr/bin/env bash
# Runs tests/editors/vim_test.vim in a headless Vim and prints its faults.
set -u
cd "$(dirname "$0")/../.."
. tests/editors/need.sh
need vim
result=$(mktemp)
trap 'rm -f "$result"' EXIT
QUARVEL_VIM_RESULT=$result vim -es -N -u NONE -i NONE \
  -S tests/editors/vim_test.vim < /dev/null
status=$?
cat "$result"
if [ "$status" != 0 ] || [ -s "$result" ]; then
  echo "vim: checks failed"
  exit 1
fi
echo "vim: every check passed"
