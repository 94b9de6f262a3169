#!/usr/bin/env bash
# Runs the ERT tests of editors/emacs in a batch Emacs; the interpreter
# given as the argument runs in a buffer for the inferior mode's test.
set -u
cd "$(dirname "$0")/../.."
. tests/editors/need.sh
need emacs
QUARVEL_BINARY=$1 emacs -Q --batch -L editors/emacs \
  -l tests/editors/quarvel-mode-test.el -f ert-run-tests-batch-and-exit
