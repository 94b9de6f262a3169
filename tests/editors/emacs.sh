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
status=$?

# The start file the package puts in /etc/emacs/site-start.d: with the modes
# on the load path it sets them up; without them (the package removed, its
# configuration file kept) it sets nothing up, and every file opens as it
# would without it.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf 'hello\n' > "$scratch/notes.txt"
printf '#!/usr/bin/perl\nprint "hello\\n";\n' > "$scratch/hello.pl"
cp examples/family.pl "$scratch/"
modes() {
  emacs -Q --batch "$@" -l editors/emacs/quarvel-site-start.el --eval "
    (dolist (name '(\"notes.txt\" \"hello.pl\" \"family.pl\"))
      (with-current-buffer (find-file-noselect (expand-file-name name \"$scratch\"))
        (princ (format \"%s \" major-mode))))" 2> "$scratch/stderr"
}
installed=$(modes -L editors/emacs)
[ "$installed" = "text-mode perl-mode quarvel-mode " ] ||
  { echo "FAIL: with the modes installed: $installed"; status=1; }
removed=$(modes)
case $removed in
  "text-mode perl-mode "*) ;;
  *) echo "FAIL: with the modes removed: $removed"; status=1 ;;
esac
[ "$removed" != "${removed%quarvel-mode }" ] &&
  { echo "FAIL: quarvel-mode without its files"; status=1; }
if grep -q 'Cannot open load file' "$scratch/stderr"; then
  echo "FAIL: with the modes removed:"; cat "$scratch/stderr"; status=1
fi
exit $status
