#!/usr/bin/env bash
# End-to-end: start the program, make a TEXT and a CSV file with the
# keyboard, press Esc during a run (it asks: No lets the run finish, Yes
# stops it on a whole record; the program stays) and at rest (it must end), press Esc right after a run to a full disk (its message comes
# first), and destroy the window from outside, at rest and during a run.
# Runs inside an X server (xvfb-run) and drives it with xdotool.
set -euo pipefail

program=$1
source "$(dirname "$0")/../lib/e2e.sh"

start_program() {
    # The default paths live in the temporary folder; keep them in ours.
    TMPDIR=$work "$program" &
    pid=$!
    main_window=$(wait_window "$caption" 30) || fail "the dialog did not open"
    xdotool windowfocus --sync "$main_window"
    sleep 0.3
}


# Checks that every line of $1 matches the regular expression $2 and that
# the file has $3 bytes.
check_file() {
    local file=$1 pattern=$2 size=$3 actual bad
    [[ -f $file ]] || fail "$file was not written"
    actual=$(stat -c %s "$file")
    [[ $actual == "$size" ]] || fail "$file has $actual bytes, expected $size"
    # Every record ends with CR LF: strip the CR and test the rest.
    bad=$(tr -d '\r' <"$file" | LC_ALL=C grep -c -v -E "$pattern" || true)
    [[ $bad == 0 ]] || fail "$file has $bad records not matching $pattern"
    [[ $(LC_ALL=C grep -c $'\r$' "$file") == $(wc -l <"$file") ]] || fail "$file has a line without CR LF"
}

# --- A TEXT file: 1000 records of 30 alternating digits and letters --------
start_program
text_file=$work/out.txt
# The focus starts on the TEXT start button; go back to the record count.
keys shift+Tab shift+Tab shift+Tab
type_text 1000
keys Tab
type_text 30
keys Tab
type_text "$text_file"
keys Tab space
dismiss_box "$text_file"
check_file "$text_file" '^([0-9][A-Za-z]){15}$' $((1000 * 32))
echo "TEXT file ok"

end_program

# --- A CSV file: 500 records of 4 fields of 6 characters -------------------
start_program
csv_file=$work/out.csv
# From the TEXT start button, Tab reaches the CSV record count.
keys Tab
type_text 500
keys Tab
type_text 4
keys Tab
type_text 6
keys Tab
type_text "$csv_file"
keys Tab space
dismiss_box "$csv_file"
# Alternating mode: odd fields letters, even fields digits.
check_file "$csv_file" '^[A-Za-z]{6},[0-9]{6},[A-Za-z]{6},[0-9]{6}$' $((500 * 29))
echo "CSV file ok"
end_program

# From the focused TEXT start button: $2 records of 254 characters into $1,
# started by the button.
start_long_text_run() {
    keys shift+Tab shift+Tab shift+Tab
    type_text "$2"
    keys Tab
    type_text 254
    keys Tab
    type_text "$1"
    keys Tab space
}

# Answers the question box captioned MORVANE with the key $1 (Escape: No,
# Return: Yes, its default button).
answer_question() {
    local box
    box=$(wait_window MORVANE 30) || fail "Esc during a run asked nothing"
    xdotool windowfocus --sync "$box"
    sleep 0.2
    keys "$1"
}

# --- Esc during a run asks; No lets it finish, Yes stops it ------------------
start_program
big_file=$work/big.txt
# 768 MB: several seconds, time enough to answer No while it runs.
start_long_text_run "$big_file" 3000000
keys Escape
answer_question Escape
kill -0 "$pid" 2>/dev/null || fail "Esc during a run ended the program"
dismiss_box "$big_file" 120
check_file "$big_file" '^([0-9][A-Za-z]){127}$' $((3000000 * 256))
kill -0 "$pid" 2>/dev/null || fail "the program ended before Esc at rest"
echo "Esc during a run, No ok"
rm -f "$big_file"

# --- Esc at rest ends the program -------------------------------------------
end_program
echo "Esc at rest ok"

# 10 GB, so that a busy machine's slow answer still comes long before the
# end; the stop leaves a small part of it.
start_program
start_long_text_run "$big_file" 40000000
sleep 0.5
keys Escape
answer_question Return
dismiss_box "$big_file" 60
kill -0 "$pid" 2>/dev/null || fail "stopping a run ended the program"
size=$(stat -c %s "$big_file")
((size > 0 && size < 40000000 * 256)) || fail "the stopped run left $size bytes"
check_file "$big_file" '^([0-9][A-Za-z]){127}$' "$size"
((size % 256 == 0)) || fail "the stopped run's file ends inside a record"
echo "Esc during a run, Yes ok"
rm -f "$big_file"
end_program

# Waits up to $1 seconds for the program to end.
wait_end() {
    for ((i = 0; i < $1 * 10; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && return 1
    wait "$pid" || true
    pid=
}

# --- Esc right after a run to a full disk: the message, then the end ------
start_program
keys shift+Tab shift+Tab shift+Tab
type_text 1000
keys Tab Tab
type_text /dev/full
keys Tab space
sleep 0.5
keys Escape
dismiss_box MORVANE
wait_end 5 || fail "the program did not end after the disk-full message"
echo "Esc after a failed run ok"

# --- The window destroyed from outside ---------------------------------------
start_program
xdotool windowclose "$main_window"
wait_end 5 || fail "the program stayed after its window was destroyed at rest"

start_program
big_file=$work/destroyed.txt
start_long_text_run "$big_file" 3000000
sleep 0.5
xdotool windowclose "$main_window"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "destroying the window cut off a run"
dismiss_box "$big_file" 120
check_file "$big_file" '^([0-9][A-Za-z]){127}$' $((3000000 * 256))
wait_end 5 || fail "the program stayed after the run of a destroyed window"
rm -f "$big_file"
echo "window destroyed from outside ok"
