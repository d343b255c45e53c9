#!/usr/bin/env bash
# Starts the main program of a build, the acquisition program Vorncap, on the demo root
# (scripts/demo-root.sh; $TARNEX_ROOT when set) seeded with a demonstration project, and the
# simulated motion controller sim6k4 beside it for as long as it runs.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$1"
TARNEX_ROOT="$(TARNEX_DEMO_ROOT="${TARNEX_ROOT:-}" scripts/demo-root.sh "$build")"
export TARNEX_ROOT
"$build/bin/vorncapdemo"
"$build/bin/sim6k4" >/dev/null &
stage=$!
trap 'kill "$stage" 2>/dev/null || true; wait "$stage" 2>/dev/null || true' EXIT
"$build/bin/Vorncap"
