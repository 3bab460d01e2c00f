#!/usr/bin/env bash
# The bash completion of morvane-cli, driven as bash drives it: the words of
# a command line up to the cursor in, the offered words out.
#
# completion_test.sh COMPLETION_FILE
set -uo pipefail
source /usr/share/bash-completion/bash_completion
source "$1"

failures=0
# expect "LINE" "OFFERED": LINE is what is typed, the cursor at its end.
expect() {
    local line=$1 want=$2
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _morvane_cli
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
    want=$(printf '%s\n' $want | sort | xargs)
    if [[ $got != "$want" ]]; then
        echo "FAIL: '$line' offers '$got', expected '$want'" >&2
        failures=$((failures + 1))
    fi
}

expect "morvane-cli " "text csv verify plan --help --version"
expect "morvane-cli c" "csv"
expect "morvane-cli text --" "--records --size --chars --newline --seed --key --parts --part --quiet --help --dry-run --json --progress --fsync --threads --rate --length"
expect "morvane-cli text --parts " ""
expect "morvane-cli csv --seed 1 --parts 4 --part " ""
expect "morvane-cli verify " "text csv --help"
expect "morvane-cli verify t" "text"
expect "morvane-cli verify text --" "--records --size --chars --newline --seed --key --parts --part --quiet --json --help --length"
expect "morvane-cli verify csv --p" "--parts --part"
expect "morvane-cli verify csv --chars " "digits letters alnum"
expect "morvane-cli plan " "text csv --help"
expect "morvane-cli plan csv --" "--records --size --chars --newline --seed --key --parts --help --json --names --fields --field-length --header"
expect "morvane-cli plan text --parts " ""
expect "morvane-cli csv --f" "--fields --field-length --fsync"
expect "morvane-cli csv --quiet --l" ""
expect "morvane-cli text --chars " "digits letters alnum"
expect "morvane-cli csv --records 5 --chars l" "letters"
expect "morvane-cli text --records " ""
cores=$(nproc)
beyond=$(for power in 2 4 8 16 32 64 128 256; do ((power > cores)) && echo "$power"; done)
expect "morvane-cli csv --threads " "$(seq 1 "$cores") $beyond"
expect "morvane-cli csv --threads 25" "256"
expect "morvane-cli text --t" "--threads"
expect "morvane-cli csv --key " ""
expect "morvane-cli csv --size " ""
expect "morvane-cli csv --size 10" "10 10K 10M 10G 10T 10P 10KiB 10MiB 10GiB 10TiB 10PiB 10KB 10MB 10GB 10TB 10PB"
expect "morvane-cli text --size 5G" "5G 5GiB 5GB"
# An option is given once: one on the line is not offered again.
expect "morvane-cli text --json --j" ""
expect "morvane-cli verify csv --parts 4 --p" "--part"
expect "morvane-cli csv --fields=3 --f" "--field-length --fsync"
expect "morvane-cli csv --newline " "crlf lf"
expect "morvane-cli text --rate 100" "100 100K 100M 100G 100KiB 100MiB 100GiB 100KB 100MB 100GB"
expect "morvane-cli csv --rate " ""

((failures == 0)) && echo "all completions as expected"
exit $((failures > 0))
