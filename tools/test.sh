#!/usr/bin/env bash
# Sets up, builds (a warning fails the build) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
tools/build.sh -DMORVANE_WERROR=ON
ctest --test-dir build --output-on-failure --timeout 600 -j2
