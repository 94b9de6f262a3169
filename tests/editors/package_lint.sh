#!/usr/bin/env bash
# The Emacs files as a package of Emacs's archives: package-lint (Debian:
# elpa-package-lint) finds no error in quarvel-mode.el, the package's main
# file, or in inf-quarvel.el, which names it as its main file. Skipped, with
# status 77, where Emacs or package-lint is not installed (CI installs both).
set -u
cd "$(dirname "$0")/../.."
. tests/editors/need.sh
need emacs
if ! emacs --batch -l package-lint > /dev/null 2>&1; then
  if [ -n "${CI:-}" ]; then
    echo "package-lint is not installed (CI installs elpa-package-lint)"
    exit 1
  fi
  echo "package-lint is not installed (Debian: elpa-package-lint): skipped"
  exit 77
fi
# Its findings on the files, warnings included; an error fails the test.
# Run in their folder, where inf-quarvel.el finds its main file.
cd editors/emacs
emacs --batch -l package-lint -f package-lint-batch-and-exit \
  quarvel-mode.el inf-quarvel.el 2>&1 | grep -v '^Loading '
status=${PIPESTATUS[0]}
[ "$status" = 0 ] && echo "package-lint: no errors in the Emacs files"
exit "$status"
