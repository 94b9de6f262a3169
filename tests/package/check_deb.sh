#!/usr/bin/env bash
# Builds the Debian package with CPack, installs it with dpkg -i (this
# changes the system: .ci/run calls it, the plain test command does not),
# and checks the installed interpreter, manual page, documents and editor
# files as a user of the package meets them; then removes it with dpkg -r
# and checks that Emacs still opens files, the package's configuration
# files left behind. Purges the package at the end unless KEEP_PACKAGE is
# set (then it is installed again).
set -eu
cd "$(dirname "$0")/../.."
root=$PWD
build=build-package
sudo_cmd=""
[ "$(id -u)" != 0 ] && sudo_cmd=sudo

echo "== building the package"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPR_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DPR_LIBEDIT_STATIC=OFF > /dev/null
cmake --build "$build" -j "$(nproc 2> /dev/null || echo 2)" > /dev/null
rm -f "$build"/quarvel_*.deb
(cd "$build" && cpack -G DEB > cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }
deb=$(ls "$build"/quarvel_*.deb)
echo "$deb"

if command -v lintian > /dev/null; then
  echo "== lintian"
  status=0
  lintian --fail-on error,warning "$deb" > "$build/lintian.log" 2>&1 || status=$?
  grep -v 'root privileges' "$build/lintian.log" || true
  [ "$status" = 0 ] || { echo "FAULT: lintian finds errors or warnings"; exit 1; }
fi

echo "== installing it"
$sudo_cmd dpkg -i "$deb" > /dev/null

failed=0
fault() { echo "FAULT: $*"; failed=1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"; [ -n "${KEEP_PACKAGE:-}" ] || $sudo_cmd dpkg -P quarvel > /dev/null' EXIT
doc=/usr/share/doc/quarvel

[ "$(command -v quarvel)" = /usr/bin/quarvel ] || fault "quarvel is not /usr/bin/quarvel"
for file in /usr/bin/quarvel $doc/manual.md $doc/behaviour.md $doc/copyright \
    $doc/examples/family.pl $doc/examples/quarvel.inf \
    /usr/share/vim/vimfiles/syntax/quarvel.vim \
    /usr/share/vim/vimfiles/ftdetect/quarvel.vim \
    /usr/share/nvim/site/ftdetect/quarvel.vim \
    /usr/share/nvim/site/ftplugin/quarvel.lua \
    /usr/share/emacs/site-lisp/quarvel/quarvel-mode.el \
    /usr/share/emacs/site-lisp/quarvel/inf-quarvel.el \
    /etc/emacs/site-start.d/50quarvel.el \
    /usr/share/quarvel/textmate/quarvel.tmLanguage.json \
    /usr/share/jupyter/kernels/quarvel/kernel.json \
    /usr/share/jupyter/kernels/quarvel/quarvel_kernel.py \
    /usr/share/jupyter/kernels/quarvel/qvsession.py \
    /usr/share/jupyter/kernels/quarvel/builtins.json \
    $doc/examples/first-session.ipynb; do
  dpkg -S "$file" > /dev/null 2>&1 || fault "the package does not install $file"
done
grep -q 'License: MIT' $doc/copyright || fault "the copyright file does not name the MIT licence"
cmp -s <(sed -n 's/^ //; s/^\.$//; /^License: MIT/,$p' $doc/copyright | tail -n +2) LICENSE ||
  fault "the copyright file does not hold LICENSE"

# Every shared library the interpreter is linked with comes from a package
# it depends on (what those libraries load is their packages' business).
depends=$(dpkg-query -W -f '${Depends}' quarvel)
echo "Depends: $depends"
for name in $(readelf -d /usr/bin/quarvel | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
  # ldd names the dynamic loader by its path alone.
  lib=$(ldd /usr/bin/quarvel | awk -v name="$name" '
    $1 == name { print $3 } $1 ~ "/" name "$" { print $1 }')
  # dpkg knows a library by the path it was installed at, which on a
  # merged /usr may be the path ldd shows or the one it links to.
  owner=$( (dpkg -S "$lib" || dpkg -S "$(readlink -f "$lib")") 2> /dev/null |
           head -n 1 | cut -d: -f1)
  case ", $depends," in
    *", $owner "*|*", $owner,"*) ;;
    *) fault "quarvel is linked with $name ($lib, of ${owner:-no package}), which the package does not depend on" ;;
  esac
done

echo "== running the installed quarvel on an installed example"
cp -R $doc/examples "$scratch/examples"
(cd "$scratch/examples" && quarvel family.pl < "$root/tests/golden/examples/family/stdin" \
  > "$scratch/family.out" 2>&1) || fault "quarvel family.pl exited with status $?"
diff "$root/tests/golden/examples/family/expected" "$scratch/family.out" ||
  fault "the installed family.pl does not answer as its transcript says"

echo "== the manual page"
[ "$(man -w quarvel)" = /usr/share/man/man1/quarvel.1.gz ] || fault "man -w quarvel: $(man -w quarvel 2>&1)"
MANWIDTH=200 man quarvel 2> /dev/null | col -b > "$scratch/man.txt"
# The lines an empty folder shows before the banner and after it.
mkdir "$scratch/empty"
(cd "$scratch/empty" && quarvel < /dev/null > "$scratch/empty.out" 2>&1) || true
first=$(sed -n 1p "$scratch/empty.out")
last=$(sed -n 4p "$scratch/empty.out")
[ "$first" = "quarvel.inf missing using default configuration" ] || fault "first line: $first"
for line in "$first" "$last"; do
  grep -qxF "       $line" "$scratch/man.txt" || fault "the manual page does not show the line: $line"
done
for text in "$doc/manual.md" "$doc/examples" --help --version --check --lsp; do
  grep -qF -- "$text" "$scratch/man.txt" || fault "the manual page does not mention $text"
done

echo "== the checker"
quarvel --check $doc/examples/expert.pl > "$scratch/check.out" ||
  fault "quarvel --check $doc/examples/expert.pl: $(cat "$scratch/check.out")"

echo "== the editors find their files"
if command -v vim > /dev/null; then
  cp $doc/examples/family.pl "$scratch/"
  vim -es -N -i NONE -u NONE -c 'filetype on' -c 'syntax on' \
    -c "edit $scratch/family.pl" -c 'call cursor(6, 2)' \
    -c "call writefile([&filetype, synIDattr(synID(6, 2, 1), 'name')], '$scratch/vim.out')" \
    -c 'qall!' < /dev/null || true
  [ "$(tr '\n' ' ' < "$scratch/vim.out" 2> /dev/null)" = "quarvel quarvelFunctor " ] ||
    fault "Vim: $(cat "$scratch/vim.out" 2> /dev/null) at (parent in family.pl"
fi
if command -v nvim > /dev/null; then
  cp $doc/examples/family.pl "$scratch/"
  HOME=$scratch nvim --headless -i NONE -c "edit $scratch/family.pl" \
    -c "call writefile([&filetype, &omnifunc], '$scratch/nvim.out')" \
    -c 'qall!' < /dev/null > /dev/null 2>&1 || true
  [ "$(tr '\n' ' ' < "$scratch/nvim.out" 2> /dev/null)" = "quarvel v:lua.vim.lsp.omnifunc " ] ||
    fault "Neovim: $(cat "$scratch/nvim.out" 2> /dev/null) for family.pl (no language server)"
fi
if command -v emacs > /dev/null; then
  mode=$(emacs --batch --eval "(progn (find-file \"$scratch/examples/family.pl\")
           (princ major-mode))" 2> /dev/null)
  [ "$mode" = quarvel-mode ] || fault "Emacs opens family.pl in ${mode:-no mode}"
fi

echo "== the Jupyter kernel"
kernel=/usr/share/jupyter/kernels/quarvel
/usr/bin/python3 -c 'import json, sys
k = json.load(open(sys.argv[1] + "/kernel.json"))
assert k["argv"][0] == "/usr/bin/python3" and k["argv"][2] == sys.argv[1] + "/quarvel_kernel.py", k
assert k["env"]["QUARVEL"] == "/usr/bin/quarvel", k
assert len(json.load(open(sys.argv[1] + "/builtins.json"))["names"]) == 69' "$kernel" ||
  fault "the kernelspec in $kernel does not run the installed kernel and interpreter"
# Where Debian's Jupyter packages are installed, Jupyter finds the kernel
# and the installed example notebook runs on it as its stored outputs say.
if /usr/bin/python3 -c 'import ipykernel, jupyter_client, nbclient, nbformat' 2> /dev/null; then
  (cd "$scratch/examples" && /usr/bin/python3 -c 'import sys, nbformat
from jupyter_client.kernelspec import KernelSpecManager
from nbclient import NotebookClient
assert KernelSpecManager().get_kernel_spec("quarvel").resource_dir == sys.argv[1]
def streams(cell):
    out = []
    for o in cell.outputs:
        if out and out[-1][0] == o["name"]:
            out[-1][1] += o["text"]
        else:
            out.append([o["name"], o["text"]])
    return out
nb = nbformat.read("first-session.ipynb", as_version=4)
want = [streams(c) for c in nb.cells if c.cell_type == "code"]
NotebookClient(nb, kernel_name="quarvel", timeout=60).execute()
got = [streams(c) for c in nb.cells if c.cell_type == "code"]
for n, (w, g) in enumerate(zip(want, got)):
    if w != g:
        sys.exit("code cell %d: stored %r, now %r" % (n + 1, w, g))' "$kernel" \
    > "$scratch/notebook.log" 2>&1) ||
    { grep -v '^\[' "$scratch/notebook.log";
    fault "the installed example notebook does not run as it says on the installed kernel"; }
else
  echo "skipped running it: /usr/bin/python3 does not import the Jupyter packages"
fi

# Removed but not purged, the package leaves its configuration files, the
# Emacs start file among them: Emacs must go on opening every file as it
# would without the package.
echo "== removing it (dpkg -r)"
$sudo_cmd dpkg -r quarvel > /dev/null
[ -f /etc/emacs/site-start.d/50quarvel.el ] ||
  fault "dpkg -r did not keep the configuration file 50quarvel.el"
[ ! -e /usr/share/emacs/site-lisp/quarvel/quarvel-mode.el ] ||
  fault "dpkg -r leaves quarvel-mode.el"
[ ! -e /usr/share/jupyter/kernels/quarvel/kernel.json ] ||
  fault "dpkg -r leaves the Jupyter kernel"
if command -v emacs > /dev/null; then
  printf 'hello\n' > "$scratch/notes.txt"
  printf '#!/usr/bin/perl\nprint "hello\\n";\n' > "$scratch/hello.pl"
  for file in notes.txt:text-mode hello.pl:perl-mode; do
    name=${file%%:*} want=${file#*:}
    mode=$(emacs --batch --eval "(progn (find-file \"$scratch/$name\")
             (princ major-mode))" 2> "$scratch/emacs.err")
    [ "$mode" = "$want" ] || fault "after dpkg -r Emacs opens $name in ${mode:-no mode}"
    if grep -q 'Cannot open load file' "$scratch/emacs.err"; then
      fault "after dpkg -r Emacs reports for $name: $(cat "$scratch/emacs.err")"
    fi
  done
fi
if [ -n "${KEEP_PACKAGE:-}" ]; then
  $sudo_cmd dpkg -i "$deb" > /dev/null
fi

[ "$failed" = 0 ] && echo "package: every check passed"
exit $failed
