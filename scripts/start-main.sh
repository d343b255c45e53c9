#!/usr/bin/env bash
# Starts the main program of a build, the acquisition program Vorncap, on the demo root
# (scripts/demo-root.sh) seeded with a demonstration project.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$1"
TARNEX_ROOT="$(scripts/demo-root.sh "$build")"
export TARNEX_ROOT
"$build/bin/vorncapdemo"
exec "$build/bin/Vorncap"
