#!/usr/bin/env bash
# Installs what is missing, builds optimised and starts the main program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release
exec scripts/start-main.sh build/release
