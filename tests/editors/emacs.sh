#!/usr/bin/env bash
# Runs the ERT tests of editors/emacs in a batch Emacs; the interpreter
# given as the argument runs in a buffer for the inferior mode's test.
set -u
cd "$(dirname "$0")/../.."
. tests/editors/need.sh
need emacs
# Eglot and what it needs, as Debian installs them (elpa-eglot): -Q leaves
# them off the load path. Without Eglot its test is skipped.
elpa=()
for dir in /usr/share/emacs/site-lisp/elpa/*/ /usr/share/emacs/site-lisp/elpa-src/*/; do
  [ -d "$dir" ] && elpa+=(-L "$dir")
done
QUARVEL_BINARY=$1 emacs -Q --batch "${elpa[@]}" -L editors/emacs \
  -l tests/editors/quarvel-mode-test.el -f ert-run-tests-batch-and-exit
