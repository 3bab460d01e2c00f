#!/usr/bin/env bash
# Sets up, builds and opens the program.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
tools/build.sh
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display: set DISPLAY (or run under a desktop session) to open the program." >&2
    echo "Built: build/app/morvane" >&2
    echo "Without a display, use build/cli/morvane-cli (see README.md)." >&2
    exit 1
fi
exec build/app/morvane
