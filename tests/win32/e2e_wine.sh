#!/usr/bin/env bash
# End-to-end on Windows: morvane.exe under wine in an X server, driven by
# keys as a person would drive it. A TEXT and a CSV file made through the
# dialog must be byte for byte morvane-cli's files for the clock key the run
# took (a key is the calendar second the worker seeds in, so the few seconds
# around the run are tried); the completion notice carries the path as its
# caption; Esc during a run asks whether to stop, and No leaves the run
# and the program alone; Esc at rest ends it.
# Needs DISPLAY, WINEPREFIX and a running wine server (tools/test-windows.sh).
set -euo pipefail

program=$1 # morvane.exe
cli_exe=$2 # morvane-cli.exe, to make the files of a key
cli() { wine "$cli_exe" "$@"; }
# What the screen showed, for a person to look at.
on_fail() {
    [[ -n ${SCREEN_PNG:-} ]] && wine "$SCREEN_PNG" "${SCREENSHOT_DIR:-.}/e2e_failure.png" >/dev/null 2>&1
}

key_delay=40 type_delay=30 box_settle=0.3
source "$(dirname "$0")/../lib/e2e.sh"

start_program() {
    wine "$program" >/dev/null 2>&1 &
    pid=$!
    main_window=$(wait_window "$caption" 60) || fail "the dialog did not open"
    # The dialog takes keys once wine has made it the X focus window.
    sleep 1
    xdotool windowfocus --sync "$main_window"
    sleep 1
}

# The file $1 made between the seconds $2 and $3 is the cli's file of one
# of those seconds' keys, given the job's options (the rest).
check_key() {
    local file=$1 from=$2 to=$3
    shift 3
    for ((t = from - 1; t <= to + 1; t++)); do
        cli "$@" --seed "$t" --quiet "$work/expected"
        if cmp -s "$file" "$work/expected"; then
            echo "same bytes as morvane-cli --seed $t: $(basename "$file")"
            return 0
        fi
    done
    fail "$file is no key's file from $from to $to"
}


# The checked radio button of each trio is a tab stop too: Windows' radio
# buttons take WS_TABSTOP as they are checked, so the trio is reached by Tab.
# --- A TEXT file, then a CSV file --------------------------------------------
start_program
text_file=$work/out.txt
keys shift+Tab shift+Tab shift+Tab shift+Tab # from the TEXT start button to its record count
keys ctrl+a && type_text 1000
keys Tab ctrl+a && type_text 30
keys Tab ctrl+a && type_text "$text_file"
from=$(date +%s)
keys Tab Tab space                      # past the trio's checked button to the start
dismiss_box "$text_file" 60
check_key "$text_file" "$from" "$(date +%s)" text --records 1000 --length 30

end_program 10

start_program
csv_file=$work/out.csv
keys Tab                                # from the TEXT start button to the CSV record count
keys ctrl+a && type_text 500
keys Tab ctrl+a && type_text 4
keys Tab ctrl+a && type_text 6
keys Tab ctrl+a && type_text "$csv_file"
from=$(date +%s)
keys Tab Tab space
dismiss_box "$csv_file" 60
check_key "$csv_file" "$from" "$(date +%s)" csv --records 500 --fields 4 --field-length 6
end_program 10
echo "TEXT and CSV files ok; Esc at rest ok"

# --- Esc during a run asks; No lets it finish ---------------------------------
start_program
big_file=$work/big.txt
keys shift+Tab shift+Tab shift+Tab shift+Tab
keys ctrl+a && type_text 2000000
keys Tab Tab ctrl+a && type_text "$big_file"
keys Tab Tab space
keys Escape
# It asks whether to stop; a Yes/No box takes no Esc on Windows, so No is
# Tab (from Yes, the default) and space.
question=$(wait_window '^MORVANE$' 30) || fail "Esc during a run asked nothing"
xdotool windowfocus --sync "$question"
sleep 0.3
keys Tab space
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "Esc during a run ended the program"
dismiss_box "$big_file" 180
[[ $(stat -c %s "$big_file") == $((2000000 * 256)) ]] || fail "$big_file is not whole"
rm -f "$big_file"
kill -0 "$pid" 2>/dev/null || fail "the program ended before Esc at rest"
end_program 10
echo "Esc during a run ok"
