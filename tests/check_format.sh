#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from the layout .clang-format
# gives it, and lists those files with the first lines that would change.
# The files are the tracked *.cpp and *.h (every such file below the tree
# when it is not a git work tree). CLANG_FORMAT names the formatter
# (default clang-format; Debian: apt-get install clang-format). To mend a
# file: clang-format -i FILE.
set -u
cd "$(dirname "$0")/.."
formatter=${CLANG_FORMAT:-clang-format}
command -v "$formatter" > /dev/null || {
  echo "check_format.sh: $formatter not found (Debian: apt-get install clang-format)" >&2
  exit 1
}
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  files=$(git ls-files '*.cpp' '*.h')
else
  files=$(find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print |
          sed 's|^\./||' | sort)
fi
failed=0
for f in $files; do
  if ! "$formatter" --style=file "$f" | cmp -s - "$f"; then
    echo "$f differs from .clang-format:"
    "$formatter" --style=file "$f" | diff "$f" - | head -n 10
    failed=1
  fi
done
exit $failed
