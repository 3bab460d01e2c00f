#!/usr/bin/env bash
# Cross-builds the engine, morvane-cli, the dialog program morvane.exe (on
# the Win32 back end) and their tests for 64-bit Windows (MinGW-w64,
# GoogleTest from Debian's sources), runs the tests under wine in a virtual
# X server, and checks that the Windows program writes byte for byte the
# files of the Linux one (build/cli/morvane-cli, made by tools/test.sh or
# tools/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS

tools/setup.sh g++-mingw-w64-x86-64-posix wine wine64 googletest xvfb xdotool fonts-ipafont-gothic ccache

build=build-windows
linux_cli=build/cli/morvane-cli
# A wine of our own in the build directory, quiet, with an X server of its
# own for the dialog.
export WINEPREFIX=$PWD/$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
display_file=$(mktemp)
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$display_file" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for ((i = 0; i < 100; i++)); do [[ -s $display_file ]] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$display_file")
rm -f "$display_file"

# A warning of MinGW fails the build, as one of the Linux compiler does.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DMORVANE_BUILD_BENCH=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
    -DMORVANE_GTEST_SOURCE_DIR=/usr/src/googletest
# The prefix set up once, and one wine server for the test discovery at
# build time and every test, rather than one started per program (its
# session's programs would hold the discovery's output open). The server
# opens the files of every program: started without the superuser's
# override of file permissions, a read-only file refuses it as Windows
# refuses every user.
wineserver -k 2>/dev/null || true
tests/win32/without_override.sh wineserver -p 2>/dev/null || true
wineboot -i >/dev/null 2>&1 || true
# The dialog's font, which Windows has and wine has not, drawn in the
# proportional IPA gothic: real Japanese text in the screenshots.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "MS UI Gothic" /t REG_SZ /d IPAPGothic /f >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true; kill $xvfb 2>/dev/null || true' EXIT
cmake --build "$build" --parallel
# A test may die of wine itself ("wine client error: recvmsg: Connection
# reset by peer" when its server goes away under a busy machine); such a
# test is run once more, and a second failure is a failure.
ctest --test-dir "$build" --output-on-failure --timeout 300 -j2 --repeat until-pass:2

# Every caption and display text fits its control at 120 and 144 dpi too
# (ctest ran at 96); the screenshots are in build-windows/tests/win32/.
set_dpi() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    wineserver -k 2>/dev/null || true # a new server reads the resolution afresh
    tests/win32/without_override.sh wineserver -p 2>/dev/null || true
}
for dpi in 120 144; do
    set_dpi $dpi
    (cd "$build/tests/win32" && MORVANE_SCREENSHOT_DIR=$PWD wine ./test_win32_dialog.exe \
        --gtest_filter='*Fit*:*PercentLabel*') ||
        { set_dpi 96; echo "FAIL: a text does not fit its control at $dpi dpi" >&2; exit 1; }
done
set_dpi 96

# The same files from both programs.
[[ -x $linux_cli ]] || { echo "$linux_cli is missing: run tools/build.sh first" >&2; exit 1; }
exe=$PWD/$build/cli/morvane-cli.exe
work=$(mktemp -d "$PWD/$build/compare.XXXXXX")
failures=0
checks=0
check() { # NAME ARGS...: runs both programs with ARGS and OUTPUT, compares
    local name=$1
    shift
    checks=$((checks + 1))
    "$linux_cli" "$@" --quiet "$work/$name.linux"
    (cd "$work" && wine "$exe" "$@" --quiet "$name.windows")
    if cmp "$work/$name.linux" "$work/$name.windows"; then
        echo "same bytes: $name ($(stat -c %s "$work/$name.linux") bytes)"
    else
        echo "FAIL: $name differs" >&2
        failures=$((failures + 1))
    fi
}
for chars in digits letters alnum; do
    check "text-$chars" text --records 20000 --length 301 --chars "$chars" --key 1,2,3,18446744073709551615
    check "csv-$chars" csv --records 20000 --fields 7 --field-length 13 --chars "$chars" --key 5,6,7,8
done
check text-seed text --records 1000 --seed 1700000000

# A path from the root is a path, not an option; a UTF-8 name makes that file.
checks=$((checks + 3))
wine "$exe" text --records 3 --length 5 --seed 1700000000 --quiet "$work/slash.txt" ||
    { echo "FAIL: a path starting with / was refused" >&2; failures=$((failures + 1)); }
cmp "$work/slash.txt" tests/data/text_alnum_3x5.bin ||
    { echo "FAIL: the file at a path starting with / differs" >&2; failures=$((failures + 1)); }
(cd "$work" && wine "$exe" csv --records 2 --fields 3 --field-length 4 --seed 1700000000 --quiet "データ.csv") ||
    { echo "FAIL: the UTF-8 name was refused" >&2; failures=$((failures + 1)); }
cmp "$work/データ.csv" tests/data/csv_alnum_2x3x4.bin ||
    { echo "FAIL: データ.csv is missing or differs" >&2; failures=$((failures + 1)); }
# Standard error that is the output file, by its name or through standard
# output, is refused before any byte: the file is known by its id.
for redirect in "same.txt 2> same.txt" "- > same.txt 2>&1"; do
    checks=$((checks + 1))
    rm -f "$work/same.txt"
    status=0
    (cd "$work" && eval "wine \"\$exe\" text --records 3 $redirect") || status=$?
    if ((status != 2)) || ! grep -q "are the same file" "$work/same.txt"; then
        echo "FAIL: standard error as the output ($redirect) gave status $status" >&2
        failures=$((failures + 1))
    fi
done
version=$(wine "$exe" --version | tr -d '\r')
[[ $version == "morvane-cli $(sed -n 's/^project(MORVANE VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ]] ||
    { echo "FAIL: --version printed '$version'" >&2; failures=$((failures + 1)); }

# Outputs that are no file, and a full disk, as Windows reports them.
expect() { # DESCRIPTION STATUS TEXT COMMAND...: COMMAND exits STATUS and says TEXT (if any)
    local what=$1 status=$2 text=$3 got=0
    shift 3
    checks=$((checks + 1))
    "$@" >"$work/said" 2>&1 || got=$?
    if [[ $got == "$status" ]] && { [[ -z $text ]] || grep -qF -- "$text" "$work/said"; }; then
        echo "ok: $what"
    else
        echo "FAIL: $what (exit $got): $(tr -d '\r' <"$work/said")" >&2
        failures=$((failures + 1))
    fi
}
small_job=(text --records 10 --length 5 --seed 1700000000)
# NUL is a character device but no console: standard output may go there.
expect "standard output to NUL is written to" 0 "" \
    wine cmd /c "$(winepath -w "$exe") ${small_job[*]} --quiet - > NUL"
expect "a folder as the output is told as a folder" 1 "Is a directory" \
    wine "$exe" "${small_job[@]}" "$work"
expect "a console as the output is refused" 1 "it is a console, not a file" \
    wine "$exe" "${small_job[@]}" CON
# Started with no standard output handle (as from a scheduler), a run to
# standard output is refused and makes no file named "-".
rm -f "$work/-"
expect "no standard output is told, not made into a file" 1 "cannot write standard output" \
    bash -c 'cd "$1" && wine cmd /c "$(winepath -w "$2") text --records 1000 --key 1,2,3,4 - 1>&-"' \
    _ "$work" "$exe"
checks=$((checks + 1))
[[ ! -e $work/- ]] || { echo "FAIL: a file named - was made" >&2; failures=$((failures + 1)); }
# Paths longer than 259 bytes that the system takes: 96 Japanese characters
# from the current folder (in a folder: a name of the build machine's file
# system holds 255 bytes), and 330 characters in the \\?\ form.
half=$(printf 'データ%.0s' {1..16})
mkdir -p "$work/$half"
japanese=$half/$half
expect "a relative path of 96 Japanese characters is made" 0 "" \
    bash -c 'cd "$1" && wine "$2" text --records 3 --length 5 --seed 1700000000 --quiet "$3"' \
    _ "$work" "$exe" "$japanese"
checks=$((checks + 1))
cmp "$work/$japanese" tests/data/text_alnum_3x5.bin ||
    { echo "FAIL: the file of 96 Japanese characters is missing or differs" >&2; failures=$((failures + 1)); }
extended="\\\\?\\$(winepath -w "$work")\\$(printf 'f%.0s' {1..200})"
mkdir -p "$(winepath -u "${extended#\\\\?\\}")"
name=$(printf 'n%.0s' $(seq $((330 - ${#extended} - 1))))
extended+="\\$name"
expect "a path of ${#extended} characters in the \\\\?\\ form is made" 0 "" \
    wine "$exe" text --records 3 --length 5 --seed 1700000000 --quiet "$extended"
checks=$((checks + 1))
cmp "$(winepath -u "${extended#\\\\?\\}")" tests/data/text_alnum_3x5.bin ||
    { echo "FAIL: the file in the \\\\?\\ form is missing or differs" >&2; failures=$((failures + 1)); }
# A reader that closes the pipe early ends the program quietly, with the
# status of a POSIX filter ended by SIGPIPE: through a pipe of the build
# machine, and through one of cmd whose reader reads one line.
checks=$((checks + 1))
status=$(wine "$exe" csv --records 1000000 --key 1,2,3,4 --quiet - 2>"$work/said" | head -c 100 >/dev/null;
    echo "${PIPESTATUS[0]}")
if [[ $status != 141 || -s $work/said ]]; then
    echo "FAIL: a reader that went away gave status $status: $(tr -d '\r' <"$work/said")" >&2
    failures=$((failures + 1))
else
    echo "ok: a reader that went away ends the run quietly with 141"
fi
expect "a cmd pipe whose reader ends is no failure to tell" 0 "" \
    wine cmd /c "$(winepath -w "$exe") csv --records 1000000 --key 1,2,3,4 --quiet - | set /p line="
checks=$((checks + 1))
if [[ -s $work/said ]]; then
    echo "FAIL: the cmd pipe's writer said: $(tr -d '\r' <"$work/said")" >&2
    failures=$((failures + 1))
fi
# A sync that fails says that it was the sync; a name Windows refuses says so.
expect "a failed sync is told as the sync" 1 "the sync to the disk (--fsync) failed" \
    wine "$exe" "${small_job[@]}" --fsync NUL
for bad in 'a<b.txt' 'a>b.txt' 'a|b.txt' 'a?b.txt' 'a*b.txt'; do
    expect "$bad is told as no file name" 1 "the name cannot be a file name on this system" \
        wine "$exe" "${small_job[@]}" "$work/$bad"
done
# With no arguments from a command line (not the program's own console),
# the usage error ends the program without waiting for a key.
expect "no arguments from a command line end at once" 2 "subcommand" \
    bash -c 'wine "$1" </dev/null' _ "$exe"

# A disk that fills in the middle of a 100,000,000-byte write: the system
# writes part of it, and then the disk is full. Only the superuser mounts
# a small file system.
if [[ $(id -u) == 0 ]] && mkdir -p "$work/small" && mount -t tmpfs -o size=8m tmpfs "$work/small"; then
    expect "a disk that fills up is disk-full" 1 '"outcome":"disk-full"' \
        wine "$exe" text --records 200000 --length 1000 --key 1,2,3,4 --json "$work/small/full.txt"
    expect "a disk that fills up is told as full" 1 "disk full: " \
        wine "$exe" text --records 200000 --length 1000 --key 1,2,3,4 "$work/small/full.txt"
    umount "$work/small"
else
    echo "skipped: a disk that fills up (a small file system needs the superuser)"
fi

rm -rf "$work"
echo "Windows build and tests: $((SECONDS - start)) s"
echo "windows: $((checks - failures)) passed, $failures failed"
((failures == 0))
