#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build g++ pkg-config python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev qt6-base-dev qt6-svg-dev
  clang libclang-rt-14-dev clang-format
  # The format check of the Python generators and tests, and of the CMake files.
  python3-flake8 cmake-format
  # A second locale (de_DE.UTF-8, prebuilt) lets the tests prove that number text ignores the process locale.
  locales-all
  # Joysticks through SDL's joystick subsystem.
  libsdl2-dev
  # The worksheet writes .xlsx through libxlsxwriter; its tests read the files back with
  # openpyxl, which needs Pillow for the pictures.
  libxlsxwriter-dev python3-openpyxl python3-pil
  # The VAMAS export's tests read its files back with xylib's xyconv.
  libxy-bin
  # xraylib: the source of the built-in Scofield cross-sections (its generator and its test).
  libxrl-dev python3-xraylib
  # A fixed-pitch family for the printer fonts (Courier and its kin), whatever else is installed.
  fonts-dejavu-core
  # The chart's print test reads its PDF page back with pdftoppm.
  poppler-utils
  # Eigen: MINPACK's Levenberg-Marquardt on its vectorised QR, for the peak fit's least-squares stage.
  libeigen3-dev
  # The demonstrations run and picture their windows under a virtual X server (xvfb-run).
  xvfb xauth
  # Jet and ACE files of Windows workstations are read through mdbtools' libmdb; the tests compare with mdb-export.
  mdbtools libmdb3 mdbtools-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
