#!/usr/bin/env bash
# The CLI-only package comes from a build without the dialog. Configures
# and builds one (programs only, no tests) in BUILD_DIR, with the compiler
# and build type of the main build, then checks its package.
#
# cli_package_test.sh SOURCE_DIR BUILD_DIR GENERATOR BUILD_TYPE CXX -- PACKAGE_TEST_ARGS...
set -euo pipefail
source=$1 build=$2 generator=$3 type=$4 cxx=$5
shift 6
cmake -S "$source" -B "$build" -G "$generator" -DCMAKE_BUILD_TYPE="$type" \
    -DCMAKE_CXX_COMPILER="$cxx" -DMORVANE_BUILD_GUI=OFF -DMORVANE_BUILD_TESTS=OFF \
    -DMORVANE_BUILD_BENCH=OFF >"$build.log" 2>&1 || { cat "$build.log" >&2; exit 1; }
cmake --build "$build" >>"$build.log" 2>&1 || { cat "$build.log" >&2; exit 1; }
exec "$(dirname "$0")/package_test.sh" "$build" "$@"
