#!/usr/bin/env bash
# Makes the demo root of a build (BUILD/demo-root, or $TARNEX_DEMO_ROOT) on first use: registers
# the build's component libraries there and does the instrument set-up as a workstation's first
# start does, by running Bootrig's first run without boxes. A root folder that is missing or
# empty is fresh. Prints the root's path.
set -euo pipefail
build="$1"
root="${TARNEX_DEMO_ROOT:-$(realpath "$build")/demo-root}"
export TARNEX_ROOT="$root"
fresh=false
[ -n "$(ls -A "$root" 2>/dev/null)" ] || fresh=true
mkdir -p "$root"
"$build/bin/regsvr" --installed >&2
if $fresh; then
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$build/bin/Bootrig" >&2
fi
echo "$root"
