#!/usr/bin/env bash
# Configures and builds into build/ (Release). Arguments go to the
# configure step (tools/test.sh gives -DMORVANE_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build build --parallel
