#!/usr/bin/env bash
# The search tree pane's test: builds the page from a WebAssembly build of
# the interpreter into OUT/tree-page, then drives it in headless chromium
# (tree_test.mjs). The screenshots stay in OUT.
#
# Usage: tree.sh WASM_BUILD_DIR OUT
set -eu
here=$(cd "$(dirname "$0")" && pwd)
web=$here/../../web
wasm=$1
out=$2
for package in puppeteer-core axe-core d3-hierarchy; do
  if [ ! -d "$web/node_modules/$package" ]; then
    echo "skipped: the page's packages are not installed (npm ci in web/)"
    exit 77
  fi
done
mkdir -p "$out"
node "$web/build.mjs" --wasm "$wasm" --out "$out/tree-page"
exec node "$here/tree_test.mjs" "$out/tree-page" "$out"
