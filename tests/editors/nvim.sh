#!/usr/bin/env bash
# Runs tests/editors/nvim_test.lua in a headless Neovim, with the Vim files
# and editors/nvim on its runtime path and the interpreter given as the
# argument as its language server; prints its faults.
set -u
cd "$(dirname "$0")/../.."
. tests/editors/need.sh
need nvim
if [ "${QUARVEL_HAVE_LSP:-1}" = 0 ]; then
  echo "built without the language server: skipped"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cat > "$scratch/sums.pl" <<'PROGRAM'
/* summ on line 4 is a slip for sum */
((sum () 0))
((sum (H|T) S) (sum T S1) (iplus H S1 S))
((average L A) (summ L S) (length L N) (iplus S N A))
((length () 0))
((length (_|T) N) (length T M) (iplus M 1 N))
PROGRAM
: > "$scratch/result"
QUARVEL_BINARY=$1 QUARVEL_NVIM_FILE=$scratch/sums.pl \
QUARVEL_NVIM_RESULT=$scratch/result HOME=$scratch XDG_STATE_HOME=$scratch \
  timeout 60 nvim --headless -u NONE -i NONE -n \
  --cmd "set runtimepath^=$PWD/editors/vim,$PWD/editors/nvim" \
  -c "luafile tests/editors/nvim_test.lua" < /dev/null > "$scratch/screen" 2>&1
status=$?
cat "$scratch/result"
if [ "$status" != 0 ] || [ -s "$scratch/result" ]; then
  echo
  echo "nvim: checks failed (status $status)"
  tail -5 "$scratch/screen"
  exit 1
fi
echo "nvim: the diagnostic and the hover arrived"
