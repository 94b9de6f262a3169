#!/usr/bin/env bash
# Runs the playground page's highlighter (web/src/highlight.js) on
# sample.qv with the page's own CodeMirror packages (npm ci in web/).
set -u
cd "$(dirname "$0")/../.."
. tests/editors/need.sh
need node
if [ ! -d web/node_modules/@codemirror/language ]; then
  if [ -n "${CI:-}" ]; then
    echo "the page's packages are not installed (CI runs npm ci in web/)"
    exit 1
  fi
  echo "the page's packages are not installed (npm ci in web/): skipped"
  exit 77
fi
node tests/editors/page.mjs
