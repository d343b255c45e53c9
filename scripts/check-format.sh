#!/usr/bin/env bash
# Fails when a C++ source of the tree is not in the format of .clang-format, a Python generator or
# test not clean to flake8 (.flake8), or a CMake file not clean to cmake-lint (.cmake-format.yaml).
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
# Debian's interpreter, which has python3-flake8.
git ls-files -z '*.py' | xargs -0 /usr/bin/python3 -m flake8
git ls-files -z 'CMakeLists.txt' '*/CMakeLists.txt' '*.cmake' | xargs -0 cmake-lint --suppress-decorations
