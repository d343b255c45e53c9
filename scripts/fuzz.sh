#!/usr/bin/env bash
# Fuzzes one target for longer: scripts/fuzz.sh NAME [SECONDS]  (default 600).
# New inputs go to build/fuzz/corpus/NAME; crashes are written to the current folder.
set -euo pipefail
cd "$(dirname "$0")/.."
name="$1"
seconds="${2:-600}"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNEX_FUZZ=ON >/dev/null
cmake --build build/fuzz --target "$name"
corpus="build/fuzz/corpus/$name"
mkdir -p "$corpus"
seeds=$(cd build/fuzz && ctest -R "^$name\.corpus\$" --show-only=json-v1 |
  python3 -c 'import json,sys; t=json.load(sys.stdin)["tests"]; print(" ".join(a for a in t[0]["command"][1:] if not a.startswith("-")))')
exec "build/fuzz/bin/$name" -max_total_time="$seconds" "$corpus" $seeds
