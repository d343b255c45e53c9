#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer and the fuzz
# targets with clang's libFuzzer, runs each fuzz target over its seeds and regression inputs, then
# every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNEX_SANITIZE=ON
cmake --build build/asan
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNEX_FUZZ=ON
cmake --build build/fuzz --target fuzzers
(cd build/fuzz && ctest -L fuzz --output-on-failure --timeout 300 -j "$(nproc)")
cd build/asan
ctest --output-on-failure --timeout 300 -j "$(nproc)"
