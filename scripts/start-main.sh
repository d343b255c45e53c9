#!/usr/bin/env bash
# Starts the main program of a build; until the programs exist, lists the libraries built.
set -euo pipefail
build="$1"
echo "Libraries built in $build:"
find "$build" -maxdepth 4 -name 'lib*.so' -printf '  %f\n' | sort
