#!/usr/bin/env bash
# Installs what is missing, builds the programs and libraries optimised (no tests), registers
# the component libraries and puts the delivered databases in the machine root, and starts the main program.
set -euo pipefail
cd "$(dirname "$0")"
build=build/run
scripts/install-deps.sh
# Configured once; the build reruns CMake by itself when its files change.
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNEX_BUILD_TESTS=OFF
cmake --build "$build"
"$build/bin/regsvr" --installed
"$build/bin/installdbs"
exec scripts/start-main.sh "$build"
