#!/usr/bin/env bash
# Runs tests/editors/textmate/test.js with the npm packages pinned in its
# package-lock.json, installing them (npm ci) on the first run; concurrent
# runs wait for that install under a lock.
set -u
cd "$(dirname "$0")/../.."
. tests/editors/need.sh
need node
need npm
dir=tests/editors/textmate
(
  flock 9
  if [ ! -d "$dir/node_modules/vscode-textmate" ] ||
     [ ! -d "$dir/node_modules/vscode-oniguruma" ]; then
    npm ci --prefix "$dir" --no-audit --no-fund > "$dir/npm-ci.log" 2>&1
  fi
) 9> "$dir/.install-lock"
if [ ! -d "$dir/node_modules/vscode-textmate" ] ||
   [ ! -d "$dir/node_modules/vscode-oniguruma" ]; then
  cat "$dir/npm-ci.log" 2> /dev/null
  if [ -n "${CI:-}" ]; then
    echo "npm ci could not install the test's packages"
    exit 1
  fi
  echo "npm ci could not install the test's packages: skipped"
  exit 77
fi
node "$dir/test.js"
