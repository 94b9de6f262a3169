#!/usr/bin/env bash
# The build tool prmandoc, which takes the builtins' texts out of the
# manual for the language server's hover and the Jupyter kernel: every
# registered builtin gets its own entry in both forms (a tracing builtin the
# list item that opens with it, not one that mentions it), and a manual
# that lacks an entry, or has one for a name that is not a builtin, fails
# the build with the names.
#   mandoc.sh PRMANDOC SOURCE_DIR
set -u
tool=$1
cd "$2"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fault() { echo "FAULT: $*"; failed=1; }

"$tool" --json docs/manual.md builtins/prbltin.cpp "$scratch/builtins.json" ||
  fault "--json fails on the manual"
"$tool" --inc docs/manual.md builtins/prbltin.cpp "$scratch/manual.inc" ||
  fault "--inc fails on the manual"
registered=$(grep -o '{bi_[a-z_]*, "[a-z_]*"' builtins/prbltin.cpp | sed 's/.*"\(.*\)".*/\1/' | LC_ALL=C sort)
python3 - "$scratch/builtins.json" "$registered" <<'EOF' || failed=1
import json, sys
data = json.load(open(sys.argv[1], encoding="utf-8"))
names, docs = data["names"], data["docs"]
faults = []
if names != sys.argv[2].split() or sorted(docs) != names:
    faults.append("the names are not the registry's: %r" % names)
for name in names:
    if not docs.get(name, "").startswith("**%s** (5." % name):
        faults.append("%s's text does not open with its name and section" % name)
want = {"iplus": ["`(iplus A B Sum)`. Sum is A + B.", "Example: `(iplus 2 3 X)` answers `X = 5`."],
        "trace": ["`trace` switches tracing on"],
        "resume_trace": ["`suspend_trace` lowers the trace level"],
        "newint": ["`(newint"]}
for name, texts in want.items():
    for text in texts:
        if text not in docs.get(name, ""):
            faults.append("%s's text lacks %r: %r" % (name, text, docs.get(name)))
for f in faults:
    print("FAULT: builtins.json: " + f)
sys.exit(1 if faults else 0)
EOF
# The hover's text of iplus ends before its examples.
grep -A2 '{"iplus",' "$scratch/manual.inc" | grep -q 'Sum is A + B."},' ||
  fault "the hover text of iplus: $(grep -A2 '{"iplus",' "$scratch/manual.inc")"
[ "$(grep -c '^    {"' "$scratch/manual.inc")" = "$(printf '%s\n' "$registered" | wc -l)" ] ||
  fault "the hover table does not have one row a builtin"

# An entry renamed: the builtin without text and the stray entry are named.
sed 's/^#### iplus$/#### iplux/' docs/manual.md > "$scratch/manual.md"
for form in --json --inc; do
  if "$tool" $form "$scratch/manual.md" builtins/prbltin.cpp "$scratch/out" 2> "$scratch/err"; then
    fault "$form accepts a manual without iplus"
  fi
  grep -q 'no text for the builtin iplus$' "$scratch/err" && grep -q 'iplux, which is not a builtin' "$scratch/err" ||
    fault "$form on a manual without iplus says: $(cat "$scratch/err")"
done
# A registry it cannot read, or without rows.
if "$tool" --json docs/manual.md "$scratch/none.cpp" "$scratch/out" 2> /dev/null ||
   "$tool" --json docs/manual.md docs/manual.md "$scratch/out" 2> /dev/null; then
  fault "--json succeeds without a registry"
fi

[ "$failed" = 0 ] && echo "prmandoc: every check passed"
exit $failed
