#!/usr/bin/env bash
# installed-example.sh CMAKE CXX BUILD SOURCE SAMPLE FLAGS: installs the build to a temporary
# prefix, compiles SOURCE there with the plain compiler and default link flags, and runs it on
# SAMPLE in a temporary machine root, before and after registering the component libraries.
set -euo pipefail
cmake="$1" cxx="$2" build="$3" source="$4" sample="$5" flags="$6"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
export TARNEX_ROOT="$work/root"

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
# shellcheck disable=SC2086
"$cxx" -std=c++20 $flags "$source" -I"$prefix/include" -L"$prefix/lib" -Wl,-rpath,"$prefix/lib" -lplatform_com \
  -o "$work/example"

if "$work/example" "$sample" >"$work/out" 2>&1; then
  echo "the class was created before its library was registered"
  exit 1
fi
grep -qx "Invalid class string: Spectrel.DataReductionEngine" "$work/out" || { cat "$work/out"; exit 1; }

"$prefix/bin/regsvr" --installed
"$work/example" "$sample" | tee "$work/out"
grep -qx "Reg1: 300 points from 292.95 down to 278.00 eV binding energy" "$work/out"
grep -q "^peak at 286\.1[0-9] eV binding energy (1200\.4[0-9] eV kinetic), FWHM 1\.[34][0-9] eV" "$work/out"
grep -qx "Reg2: 300 points from 538.95 down to 524.00 eV binding energy" "$work/out"
grep -q "^peak at 530\.0[0-9] eV binding energy" "$work/out"
