#!/usr/bin/env bash
# Bootrig's first run on a fresh machine root, its boxes on the display (under Xvfb too):
#   utilities/Bootrig/demo/firstrun.sh build/run
# The root is a temporary folder, removed when Bootrig ends.
set -euo pipefail
build="$1"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
export TARNEX_ROOT="$root"
"$build/bin/regsvr" --installed >/dev/null
"$build/bin/Bootrig"
