#!/usr/bin/env bash
# Installs what is missing, checks the code format (scripts/check-format.sh), runs the README's
# library sections on a fresh copy, builds with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test, and fails as well when the tests leave anything changed under $HOME (they must use
# temporary machine roots) or leave a machine root in their temporary folder. Beside the sanitizer
# tests it builds the clang tree with libFuzzer and the sanitizers, runs each fuzz target over its
# seeds and regression inputs and the quick tier there, and runs the test programs of the parts
# whose threads share data under ThreadSanitizer.
# Each step writes its output to build/logs/STEP.log; a failing step's log is printed, and a test step's
# closing totals line. The last line counts the cases of every test step and each other step as one:
# "N passed, N failed".
# `./test.sh quick` is the check of a change: the sanitizer build and its tests without the clang and
# ThreadSanitizer trees and without the cases labelled "slow" (whole programs, kills and calibrations);
# `./test.sh slow` runs only those, at their first try.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
# Labels with a run of their own: the fuzz replays and the README's build of the libraries.
own='fuzz|readme'
cores=$(nproc)
# The sanitizer tests' temporary folder, their own, so that the machine roots they leave show.
testTmp="$(mktemp -d)"
# Each test removes its machine root, and ends what it started before it does: fails, naming the
# roots left in the tests' folder, or removes the folder. checkRoots LOG...: a case killed or crashed
# at a first try that its second try passed leaves its root; when a LOG shows such a try, the roots
# are named and do not fail the run.
checkRoots() {
  local left
  left="$(find "$testTmp" -maxdepth 1 -name 'tarnex-root-*' | sort)"
  if [ -n "$left" ]; then
    echo "The sanitizer tests left these machine roots:" >&2
    sed 's/^/  /' <<<"$left" >&2
    if [ "$#" -gt 0 ] && grep -qsE -- '\*\*\*(Failed|Timeout|Exception)' "$@"; then
      echo "Cases failed a first try: the roots may be theirs." >&2
      return 0
    fi
    return 1
  fi
  rm -rf "$testTmp"
}
# The totals line of a ctest log: "100% tests passed, 0 tests failed out of 4837".
# None is no failure: a step run in the background (where errexit holds) must still say how it ended.
totalsLine() { { grep -shE '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$1" || true; } | tail -n 1; }
# count LOG STATUS: adds the cases of the ctest log's totals line to build/logs/counts ("passed failed"),
# or the step itself when the log has none.
count() {
  local line
  line="$(totalsLine "$1")"
  if [ -n "$line" ]; then
    awk '{ print $NF - $4, $4 }' <<<"$line" >>"$counts"
  elif [ "$2" -eq 0 ]; then
    echo "1 0" >>"$counts"
  else
    echo "0 1" >>"$counts"
  fi
}
sumCounts() { awk '{ p += $1; f += $2 } END { printf "%d passed, %d failed\n", p, f }' "$counts"; }
if [ "${1:-}" = quick ] || [ "${1:-}" = slow ]; then
  tier=$1
  scripts/check-format.sh
  cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNEX_SANITIZE=ON
  cmake --build build/asan
  mkdir -p build/logs
  counts=build/logs/counts
  : >"$counts"
  select=(-LE "$own|slow")
  [ "$tier" = quick ] || select=(-L slow)
  status=0
  (cd build/asan && TMPDIR="$testTmp" ctest --output-on-failure --timeout 300 -j "$cores" "${select[@]}") 2>&1 |
    tee "build/logs/asan-$tier.log" || status=$?
  count "build/logs/asan-$tier.log" "$status"
  checkRoots || status=1
  sumCounts
  exit "$status"
fi

logs=build/logs
rm -rf "$logs"
mkdir -p "$logs"
counts=$logs/counts
: >"$counts"
# step NAME COMMAND...: runs the command with its output in build/logs/NAME.log, says how long it took
# (wall and CPU seconds), and when it fails prints the log and adds NAME to build/logs/failed.
step() {
  local name=$1 status=0
  shift
  local start=$SECONDS
  # In a subshell of its own, whose children are only the command's.
  (TIMEFORMAT='%U %S' && time "$@" >"$logs/$name.log" 2>&1) 2>"$logs/$name.time" || status=$?
  local cpu
  cpu=$(awk '{ printf "%.0f", $1 + $2 }' "$logs/$name.time")
  count "$logs/$name.log" "$status"
  if [ "$status" -eq 0 ]; then
    echo "ok     $name: $((SECONDS - start)) s, $cpu s CPU"
    totalsLine "$logs/$name.log" | sed 's/^/       /'
  else
    echo "$name" >>"$logs/failed"
    echo "FAILED $name: $((SECONDS - start)) s, $cpu s CPU; its log, $logs/$name.log:"
    cat "$logs/$name.log"
    echo "(end of $name)"
    totalsLine "$logs/$name.log" | sed 's/^/       /'
  fi
  return "$status"
}
configure() {
  local tree=$1
  shift
  cmake -S . -B "build/$tree" -G Ninja -DCMAKE_BUILD_TYPE=Debug "$@"
}
tests() { (cd "build/$1" && shift && ctest --output-on-failure --timeout 300 "$@"); }
# The threads that share data: the kernel's dispatcher and virtual clock, the driver and the simulated
# boards, the controller's accumulation and post threads, the motor server's axis threads.
threaded=(platform_kernel_tests platform_sim_tests platform_net_tests platform_motion_tests AcqdrvTests TarnexEngineTests
  TarnexControllerCoreTests TarnexControllerTests TarnexControllerObjectTests MotorControlLinkTests
  TarnexMotorControlLibTests)
buildAsan() { configure asan -DTARNEX_SANITIZE=ON && cmake --build build/asan -j "$1"; }
buildThreaded() { configure tsan -DTARNEX_TSAN=ON && cmake --build build/tsan -j "$cores" --target "${threaded[@]}"; }
# The README's release configuration with the tests: its programs and test programs find the classes
# they create by ProgID as the sanitizer trees' do.
buildRelease() {
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build/release -j "$cores"
}
buildClang() { CC=clang CXX=clang++ configure fuzz -DTARNEX_FUZZ=ON && cmake --build build/fuzz -j "$cores"; }
# A case that fails runs once more, as in the sanitizer tests: beside the other steps a case that
# needs two processes to overlap can miss it. A race (ThreadSanitizer's exit status 66) fails at once.
threadedPrograms() {
  local program status failed
  for program in "${threaded[@]}"; do
    status=0
    TSAN_OPTIONS=halt_on_error=1 "build/tsan/bin/$program" 2>&1 | tee "$logs/tsan-$program.log" || status=$?
    [ "$status" -eq 0 ] && continue
    [ "$status" -eq 1 ] || return "$status"
    failed=$(sed -n 's/^\[  FAILED  \] \([^ ,]*\.[^ ,]*\).*/\1/p' "$logs/tsan-$program.log" | sort -u | paste -sd:)
    [ -n "$failed" ] || return 1
    echo "Once more: $failed"
    TSAN_OPTIONS=halt_on_error=1 "build/tsan/bin/$program" --gtest_filter="$failed" || return
  done
}
# The clang tree: the fuzz targets as libFuzzer programs and the rest of the tree, with its quick tier,
# for what one compiler lets through and the other refuses. Then ThreadSanitizer. They run beside the
# sanitizer tests at a lower priority, on what those leave of the cores.
otherTrees() {
  local tsan=""
  if step tsan-build buildThreaded; then
    step tsan-programs threadedPrograms &
    tsan=$!
  fi
  (
    if step release-build buildRelease; then
      step release-quick tests release -LE "$own|slow" -j "$cores" --repeat until-pass:2 || true
    fi
  ) &
  local release=$!
  if step fuzz-build buildClang; then
    step fuzz-replays tests fuzz -L fuzz -j "$cores" || true
    step clang-quick tests fuzz -LE "$own|slow" -j "$cores" --repeat until-pass:2 || true
  fi
  wait "$release" || true
  [ -z "$tsan" ] || wait "$tsan" || true
}

step format scripts/check-format.sh &
format=$!
# The README's release build of the libraries on a copy of the checkout, with a quarter of the cores.
share=$(((cores + 3) / 4))
step readme env CMAKE_BUILD_PARALLEL_LEVEL="$share" bash examples/tests/readme-runs.sh "$PWD" \
  "${TARNEX_JET_FIXTURES:-$PWD/../shared/fixtures/jet}" &
readme=$!
built=yes
step asan-build buildAsan "$((cores - share))" || built=no
homeListing() { find "$HOME" -path "$(realpath build)" -prune -o -print 2>/dev/null | sort; }
before="$(mktemp)"
after="$(mktemp)"
trap 'rm -f "$before" "$after"' EXIT
homeListing >"$before"
(
  renice -n 10 -p "$BASHPID" >/dev/null || true
  otherTrees
) &
others=$!
if [ "$built" = yes ]; then
  # A case that fails runs once more: beside the other steps a case can lose a race on the loaded
  # machine; a second failure fails the run.
  TMPDIR="$testTmp" step asan-tests tests asan -LE 'readme|serial' -j "$cores" --repeat until-pass:2 || true
fi
wait "$others" || true
# The cases that race a thread against the window, once the machine is quiet again.
if [ "$built" = yes ]; then
  TMPDIR="$testTmp" step asan-serial tests asan -L serial --repeat until-pass:2 || true
fi
checkRoots "$logs/asan-tests.log" "$logs/asan-serial.log" || echo roots >>"$logs/failed"
wait "$readme" || true
wait "$format" || true
homeListing >"$after"
if ! diff "$before" "$after" >/dev/null; then
  echo "The tests changed these paths under $HOME:" >&2
  diff "$before" "$after" | grep '^[<>]' | sed -e 's/^</  removed:/' -e 's/^>/  added:/' >&2
  echo home >>"$logs/failed"
fi
if [ -s "$logs/failed" ]; then
  echo "Failed: $(paste -sd ' ' "$logs/failed")" >&2
  sumCounts
  exit 1
fi
echo "All steps passed."
sumCounts
