#!/usr/bin/env bash
# Installs what is missing, checks the code format (scripts/check-format.sh), builds with AddressSanitizer
# and UndefinedBehaviorSanitizer and the fuzz targets with clang's libFuzzer, runs each fuzz target
# over its seeds and regression inputs, then every test. Fails as well when the tests leave
# anything changed under $HOME (they must use temporary machine roots).
# ThreadSanitizer then runs the test programs of the parts whose threads share data.
# `./test.sh quick` is the check of a change: the sanitizer build and its tests without the fuzz tree,
# the README's build of the libraries and the slow end-to-end and calibration cases.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/check-format.sh
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNEX_SANITIZE=ON
cmake --build build/asan
slow='EndToEnd|Demonstration|InjectedKill|LiveChart|OperatorSession|TruthTest|DacCalibration|Killed|AcrossProcesses|Delivered'
# Labels with a run of their own: the fuzz replays and the README's build of the libraries.
own='fuzz|readme'
if [ "${1:-}" = quick ]; then
  (cd build/asan && ctest --output-on-failure --timeout 300 -j "$(nproc)" -LE "$own" -E "$slow")
  exit
fi
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNEX_FUZZ=ON
cmake --build build/fuzz --target fuzzers
# The same tree with clang too, its tests in the quick tier: what one compiler lets through, the other refuses.
CC=clang CXX=clang++ cmake -S . -B build/clang -G Ninja -DCMAKE_BUILD_TYPE=Debug
cmake --build build/clang
# The threads that share data: the kernel's dispatcher and virtual clock, the driver and the simulated
# boards, the controller's accumulation and post threads, the motor server's axis threads.
threaded=(platform_kernel_tests platform_sim_tests platform_net_tests platform_motion_tests AcqdrvTests TarnexEngineTests
  TarnexControllerCoreTests TarnexControllerTests TarnexControllerObjectTests MotorControlLinkTests
  TarnexMotorControlLibTests)
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNEX_TSAN=ON
cmake --build build/tsan --target "${threaded[@]}"
homeListing() { find "$HOME" -path "$(realpath build)" -prune -o -print 2>/dev/null | sort; }
before="$(mktemp)"
after="$(mktemp)"
trap 'rm -f "$before" "$after"' EXIT
homeListing >"$before"
(cd build/fuzz && ctest -L fuzz --output-on-failure --timeout 300 -j "$(nproc)")
# A case that fails runs once more: the end-to-end case whose boards fall silent at a half-scan the
# window sees can lose that race on a fully loaded machine; a second failure fails the run.
(cd build/asan && ctest --output-on-failure --timeout 300 -j "$(nproc)" --repeat until-pass:2)
(cd build/clang && ctest --output-on-failure --timeout 300 -j "$(nproc)" -LE "$own" -E "$slow")
for program in "${threaded[@]}"; do TSAN_OPTIONS=halt_on_error=1 "build/tsan/bin/$program"; done
homeListing >"$after"
if ! diff "$before" "$after" >/dev/null; then
  echo "The tests changed these paths under $HOME:" >&2
  diff "$before" "$after" | grep '^[<>]' | sed -e 's/^</  removed:/' -e 's/^>/  added:/' >&2
  exit 1
fi
