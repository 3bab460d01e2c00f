#!/usr/bin/env bash
# Four parts of one job made at once by GNU parallel, joined in order and
# compared with the whole job made in one run; then the joined file and
# each part checked by verify, also at once.
#
# parts_parallel_test.sh MORVANE_CLI
set -euo pipefail
cli=$1

if ! command -v parallel >/dev/null; then
    echo "GNU parallel is not installed (tools/setup.sh installs it)"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# GNU parallel keeps its own files here rather than in the home directory.
export PARALLEL_HOME=$work/.parallel

check() {
    local name=$1
    shift
    local job=("$@")
    parallel --will-cite --halt now,fail=1 -j 4 \
        "$cli" "${job[@]}" --quiet --parts 4 --part {} "$work/$name.{}" ::: 0 1 2 3
    cat "$work/$name".{0,1,2,3} >"$work/$name.joined"
    "$cli" "${job[@]}" --quiet "$work/$name.whole"
    cmp "$work/$name.whole" "$work/$name.joined"
    "$cli" verify "${job[@]}" --quiet "$work/$name.joined"
    parallel --will-cite --halt now,fail=1 -j 4 \
        "$cli" verify "${job[@]}" --quiet --parts 4 --part {} "$work/$name.{}" ::: 0 1 2 3
    echo "$name: four parts made at once join into the whole file"
}

# Record counts that four does not divide.
check text text --records 100003 --length 97 --key 11,22,33,44
check csv csv --records 30001 --fields 13 --field-length 7 --chars letters --seed 1700000000
