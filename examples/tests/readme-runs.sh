#!/usr/bin/env bash
# readme-runs.sh SOURCE JET-FIXTURES: runs the shell blocks of README.md's section "Using the
# libraries" as written, from the root of a fresh copy of the checkout, with a temporary home (so the
# prefix $HOME/tarnex) and machine root, and checks what the example and the motor demo print and
# that the copy gained no files outside build/. Then runs the batch conversion of the section
# "Project databases from Windows workstations" as written over the Jet files of JET-FIXTURES in old/
# of a folder of its own, with the installed programs and the same machine root (which has no
# template in its program folder), and checks that each became a database of this system.
set -euo pipefail
source="$1"
fixtures="$2"
work=$(mktemp -d)
# The section runs in a process group of its own, ended with whatever it left running.
# Under set -e a failing command in the trap would become the script's status: a group already gone is not a failure.
trap '[ ! -s "$work/group" ] || kill -- "-$(cat "$work/group")" 2>/dev/null || true; rm -rf "$work"' EXIT
copy="$work/checkout"
mkdir -p "$copy" "$work/home"
git -C "$source" ls-files -co --exclude-standard -z |
  tar -C "$source" --null --ignore-failed-read -T - -cf - | tar -C "$copy" -xf -
python3 "$copy/examples/tests/readme-blocks.py" "$copy/README.md" "Using the libraries" >"$work/section.sh"

files() { (cd "$copy" && find . -path ./build -prune -o -type f -print | sort); }
files >"$work/before"
export HOME="$work/home" TARNEX_ROOT="$work/root" CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-8}
TARNEX_6K_PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export TARNEX_6K_PORT
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR="$copy"
fi
# shellcheck disable=SC2016
setsid bash -c 'echo $$ >"$1/group" && cd "$2" && exec bash -euo pipefail "$1/section.sh"' - "$work" "$copy" \
  >"$work/out" 2>&1 || { cat "$work/section.sh" "$work/out"; exit 1; }
files >"$work/after"
diff "$work/before" "$work/after" || { echo "the section left files in the checkout"; exit 1; }

expect() { grep -q "$1" "$work/out" || { echo "missing: $1"; tail -n 40 "$work/out"; exit 1; }; }
expect "^Reg1: 300 points from 292.95 down to 278.00 eV binding energy$"
expect "^peak at 286\.1[0-9] eV binding energy (1200\.4[0-9] eV kinetic), FWHM 1\.[34][0-9] eV"
expect "^MoveX(10 mm): estimated [1-9][0-9]* ms$"
expect "^MoveR(350 degrees, shortest): estimated [1-9][0-9]* ms$"
expect "^event OnMotorMotionComplete(X, 2)$"
expect "^X at \(10\|9\.999[0-9]*\|10\.000[0-9]*\) mm, R at \(350\|349\.999[0-9]*\|350\.000[0-9]*\) degrees$"
expect "^listening for joystick buttons for 10 seconds$"

python3 "$copy/examples/tests/readme-blocks.py" "$copy/README.md" "Project databases from Windows workstations" \
  >"$work/convert.sh"
mkdir -p "$work/convert/old"
cp "$fixtures"/*.mdb "$work/convert/old/"
chmod u+w "$work/convert/old/"*
(cd "$work/convert" && bash -euo pipefail "$work/convert.sh") >"$work/convert.out" 2>&1 ||
  { cat "$work/convert.sh" "$work/convert.out"; exit 1; }
! grep -q '^old/' "$work/convert.out" || { echo "not converted:"; cat "$work/convert.out"; exit 1; }
for f in "$work"/convert/old/*.mdb; do
  head -c 15 "$work/convert/new/$(basename "$f")" | grep -q 'SQLite format 3' ||
    { echo "not a database of this system: new/$(basename "$f")"; cat "$work/convert.out"; exit 1; }
done
