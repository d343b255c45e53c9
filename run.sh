#!/usr/bin/env bash
# Installs what is missing, builds the programs and libraries optimised (no tests), registers
# the component libraries and puts the delivered databases in the machine root, and starts the main program.
# `./run.sh bootrig` starts the start-up program on the demo root instead (scripts/demo-root.sh).
set -euo pipefail
cd "$(dirname "$0")"
build=build/run
scripts/install-deps.sh
# Configured once; the build reruns CMake by itself when its files change.
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNEX_BUILD_TESTS=OFF
cmake --build "$build"
if [ "${1:-}" = bootrig ]; then
  TARNEX_ROOT="$(scripts/demo-root.sh "$build")" exec "$build/bin/Bootrig"
fi
"$build/bin/regsvr" --installed
"$build/bin/installdbs"
exec scripts/start-main.sh "$build"
