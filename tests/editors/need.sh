# Sourced by the editor tests: `need TOOL` ends the test with status 77,
# which CTest reports as skipped, when TOOL is not installed, except under
# CI (CI set), where every editor must be there and its absence fails.
need() {
  command -v "$1" > /dev/null && return 0
  if [ -n "${CI:-}" ]; then
    echo "$1 is not installed (CI installs it)"
    exit 1
  fi
  echo "$1 is not installed: skipped"
  exit 77
}
