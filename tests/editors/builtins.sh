#!/usr/bin/env bash
# Every editor's list of builtins is the interpreter's own: the names
# registered in builtins/prbltin.cpp, no more and no fewer.
set -u
cd "$(dirname "$0")/../.."
want=$(grep -o '{bi_[a-z_]*, "[a-z_]*"' builtins/prbltin.cpp | sed 's/.*"\(.*\)".*/\1/' | sort)
count=$(printf '%s\n' "$want" | wc -l)
failed=0
check() {
  local got
  got=$(printf '%s\n' "$2" | tr ' |' '\n\n' | sed '/^$/d' | sort)
  if [ "$got" != "$want" ]; then
    echo "$1: the builtins differ from builtins/prbltin.cpp (-missing +extra):"
    diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") | grep '^[<>]' |
      sed 's/^</-/; s/^>/+/'
    failed=1
  fi
}
check editors/vim/syntax/quarvel.vim \
  "$(sed -n 's/^syn keyword quarvelBuiltin //p' editors/vim/syntax/quarvel.vim)"
check editors/emacs/quarvel-mode.el \
  "$(sed -n '/^(defconst quarvel-builtins/,/"The names/p' editors/emacs/quarvel-mode.el |
     grep -o '"[a-z_]*"' | tr -d '"')"
for rule in builtin list-head; do
  check "editors/textmate/quarvel.tmLanguage.json ($rule)" \
    "$(python3 -c 'import json, re, sys
g = json.load(open("editors/textmate/quarvel.tmLanguage.json"))["repository"][sys.argv[1]]
print(re.search(r"\(\?:\(?([a-z_|]+)\)", g["match"]).group(1))' "$rule")"
done
check web/src/highlight.js \
  "$(sed -n "/^export const BUILTINS/,/split/p" web/src/highlight.js | grep -o "'[^']*'" | tr -d "'")"
[ "$failed" = 0 ] && echo "all $count builtins in every editor"
exit $failed
