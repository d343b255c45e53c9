#!/usr/bin/env bash
# Bootrig's first run on a fresh machine root, its boxes on the display (under Xvfb too):
#   utilities/Bootrig/demo/firstrun.sh build/run
# In a build with the tests, "--screenshot FILE.png" saves the boxes as pictures instead of
# waiting for a person (FILE.png, FILE-2.png):
#   xvfb-run -a utilities/Bootrig/demo/firstrun.sh build/asan --screenshot firstrun.png
# The root is a temporary folder, removed when Bootrig ends.
set -euo pipefail
build="$1"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
export TARNEX_ROOT="$root"
"$build/bin/regsvr" --installed >/dev/null
if [ "${2:-}" = --screenshot ]; then
  "$build/bin/bootrigdemo" --screenshot "$(realpath -m "$3")"
else
  "$build/bin/Bootrig"
fi
