#!/usr/bin/env bash
# Every C++ source of the project is as clang-format writes it, with the
# project's .clang-format.
set -euo pipefail
cd "$1"
mapfile -t files < <(find engine cli dialog platform app res installer tests bench \
    -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
clang-format --dry-run -Werror "${files[@]}"
