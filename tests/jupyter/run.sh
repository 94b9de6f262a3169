#!/usr/bin/env bash
# Runs the kernel's test (test_kernel.py) with a Python that imports the
# Jupyter packages (Debian: python3-ipykernel python3-jupyter-client
# python3-nbclient python3-nbformat, for /usr/bin/python3); skipped, with
# status 77, where none does.
#   run.sh QUARVEL SOURCE_DIR
set -u
for python in /usr/bin/python3 python3; do
  if "$python" -c 'import ipykernel, jupyter_client, nbclient, nbformat' 2> /dev/null; then
    exec "$python" "$(dirname "$0")/test_kernel.py" "$@"
  fi
done
echo "skipped: no Python here imports ipykernel, jupyter_client, nbclient and nbformat"
exit 77
