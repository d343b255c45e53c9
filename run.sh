#!/usr/bin/env bash
# Installs what is missing, builds the programs and libraries optimised (no tests), registers
# the component libraries and puts the delivered databases in the machine root, and starts the main program.
# `./run.sh bootrig` starts the start-up program on the demo root instead (scripts/demo-root.sh),
# `./run.sh analysis [--screenshot FILE]` the analysis program there on its demonstration project
# (the root is $TARNEX_ROOT when set).
set -euo pipefail
cd "$(dirname "$0")"
build=build/run
scripts/install-deps.sh
# Configured once; the build reruns CMake by itself when its files change.
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNEX_BUILD_TESTS=OFF
cmake --build "$build"
case "${1:-}" in
  bootrig | analysis)
    TARNEX_ROOT="$(TARNEX_DEMO_ROOT="${TARNEX_ROOT:-}" scripts/demo-root.sh "$build")"
    export TARNEX_ROOT
    project="$("$build/bin/analysisdemo" DataRed/tests/data/sample.mrs)"
    [ "$1" = bootrig ] && exec "$build/bin/Bootrig"
    exec "$build/bin/analysis" "$project" "${@:2}"
    ;;
esac
"$build/bin/regsvr" --installed
"$build/bin/installdbs"
exec scripts/start-main.sh "$build"
