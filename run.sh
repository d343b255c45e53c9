#!/usr/bin/env bash
# Installs what is missing, builds the programs and libraries optimised (no tests) and starts the
# main program on the demo root (scripts/start-main.sh). `./run.sh bootrig` starts the start-up
# program there instead, `./run.sh analysis [--screenshot FILE]` the analysis program on its
# demonstration project. Every step uses the one root: $TARNEX_ROOT when set, else the build's
# demo root (scripts/demo-root.sh).
set -euo pipefail
[ -z "${TARNEX_ROOT:-}" ] || export TARNEX_ROOT="$(realpath -m "$TARNEX_ROOT")"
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
exec scripts/start-main.sh "$build"
