#!/usr/bin/env bash
# The page's test: builds the page from a WebAssembly build of the
# interpreter into OUT/page, then drives it in headless chromium
# (page_test.mjs). The screenshot stays in OUT.
#
# Usage: run.sh WASM_BUILD_DIR INTERPRETER OUT
#   INTERPRETER runs the interpreter on this machine (a file the page's
#   program writes is compared with the one it writes there).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
web=$here/../../web
wasm=$1
interpreter=$2
out=$3
if [ ! -d "$web/node_modules/puppeteer-core" ]; then
  echo "skipped: the page's packages are not installed (npm ci in web/)"
  exit 77
fi
mkdir -p "$out"
node "$web/build.mjs" --wasm "$wasm" --out "$out/page"
exec node "$here/page_test.mjs" "$out/page" "$interpreter" "$out"
