#!/usr/bin/env bash
# Tests the Windows release as a Windows user meets it. Makes the release
# (tools/release.sh, from the test builds when tools/test.sh and
# tools/test-windows.sh made them), then, in a fresh 64-bit wine prefix
# under a virtual X server:
# - the installer, silent, into Program Files: the files, the Start-menu
#   entry and the uninstall key are there, morvane-cli.exe writes the bytes
#   of the Debian package's morvane-cli for the same key, and morvane.exe
#   opens its dialog; the silent uninstaller leaves nothing of ours;
# - the option "add MORVANE to PATH": off unless ticked (silent:
#   /ADDTOPATH=1); a system PATH of more than 3,000 characters is kept
#   whole, gets the folder at its end and is the same again after the
#   uninstall;
# - the installer, silent, into a folder of the user's choosing (Japanese)
#   that holds a file of the user's: the uninstaller keeps it;
# - the zip holds exactly its files, and its programs run from elsewhere;
# - SHA256SUMS names every artifact and checks.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ -z ${MORVANE_INSTALLER_XVFB:-} ]]; then
    start=$SECONDS
    tools/setup.sh wine wine64 xvfb xauth xdotool unzip file
    # In CI the builds of the tests before are packaged; by hand, with no
    # such builds, the release is built afresh.
    if [[ -f build/CMakeCache.txt && -f build-windows/CMakeCache.txt ]]; then
        tools/release.sh --from-test-builds
    else
        tools/release.sh
    fi
    MORVANE_INSTALLER_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0"
    echo "Windows release tests: $((SECONDS - start)) s"
    exit 0
fi

version=$(sed -n 's/^project(MORVANE VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
dist=$PWD/dist
setup=$dist/morvane-$version-win64-setup.exe
zip=$dist/morvane-$version-win64.zip
caption='負荷試験用の大容量データを作成'
files=(LICENSE.txt README.txt morvane-cli.exe morvane.exe)
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\MORVANE'

work=$PWD/build-release/installer-test
rm -rf "$work"
mkdir -p "$work/out"
# A prefix of its own, made afresh; the desktop entries wine makes from
# the shortcuts kept in it too, out of the host's menus; one wine server
# for every program.
export WINEPREFIX=$work/wine WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export XDG_DATA_HOME=$work/xdg/data XDG_CONFIG_HOME=$work/xdg/config
drive_c=$WINEPREFIX/drive_c
wineboot -i >/dev/null 2>&1
wineserver -p 2>/dev/null || true  # already running from wineboot: that one serves
trap 'wineserver -k 2>/dev/null || true' EXIT

failures=0
checks=0
check() { # DESCRIPTION COMMAND...: counts a check, reports a failure
    local what=$1
    shift
    checks=$((checks + 1))
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAIL: $what" >&2
        failures=$((failures + 1))
    fi
}

# The reference: morvane-cli from the Debian package of the same release.
dpkg-deb -x "$dist/morvane_${version}_amd64.deb" "$work/deb"
linux_cli=$work/deb/usr/bin/morvane-cli

# Prints the id of the dialog's window once it shows, within 60 seconds.
wait_dialog() {
    local id
    for ((i = 0; i < 600; i++)); do
        id=$(xdotool search --onlyvisible --name "$caption" 2>/dev/null | head -n 1 || true)
        [[ -n $id ]] && echo "$id" && return 0
        sleep 0.1
    done
    return 1
}
# Both programs of the given Windows folder (a C: path), run from a folder
# that is not theirs: the CLI's files equal the Linux program's, the dialog
# opens, COMMAND... (if any) holds while it is open, and Esc ends it.
programs_work() {
    local dir=$1 name pid id ok=0
    shift
    for args in "text --records 5000 --length 301 --chars letters --key 1,2,3,4" \
        "csv --records 5000 --fields 7 --field-length 13 --key 5,6,7,8"; do
        name=${args%% *}
        # shellcheck disable=SC2086
        "$linux_cli" $args --quiet "$work/out/$name.linux" || return 1
        # shellcheck disable=SC2086
        (cd "$work/out" && wine "$dir\\morvane-cli.exe" $args --quiet "$name.windows") || return 1
        cmp "$work/out/$name.linux" "$work/out/$name.windows" || return 1
    done
    (cd "$work/out" && exec wine "$dir\\morvane.exe") &
    pid=$!
    id=$(wait_dialog) || { kill "$pid"; return 1; }
    if (($#)); then
        "$@" || ok=1
    fi
    xdotool windowfocus --sync "$id" key Escape
    wait "$pid" || ok=1
    return $ok
}
# The folder exactly holds FILES... (and nothing else).
holds() {
    local dir=$1
    shift
    [[ "$(cd "$dir" && ls -A | LC_ALL=C sort)" == "$(printf '%s\n' "$@" | LC_ALL=C sort)" ]]
}
# Prints the values of the uninstall key as name=value lines, the strings
# unquoted, the numbers as dword:HEX.
uninstall_values() {
    wine reg export "$key" "C:\\key.reg" /y >/dev/null 2>&1 || return 1
    iconv -f UTF-16 -t UTF-8 "$drive_c/key.reg" | tr -d '\r' | sed -n \
        -e 's/^"\([^"]*\)"=\(dword:.*\)$/\1=\2/p' \
        -e '/^"[^"]*"="/{s/^"\([^"]*\)"="\(.*\)"$/\1=\2/;s/\\"/"/g;s/\\\\/\\/g;p}'
    rm -f "$drive_c/key.reg"
}
# What of the prefix could be ours: every file outside Windows and the
# temporary folders, and every registry value naming us.
traces() {
    (cd "$drive_c" && find . -path ./windows -prune -o -ipath '*/temp' -prune -o -print) |
        LC_ALL=C sort
    for hive in HKLM HKCU; do
        wine reg export "$hive\\Software" "C:\\hive.reg" /y >/dev/null 2>&1
        iconv -f UTF-16 -t UTF-8 "$drive_c/hive.reg" | grep -i morvane || true
        rm -f "$drive_c/hive.reg"
    done
}
# Runs the uninstaller silently. It copies itself away and runs from
# there, so its first process ends at once: wait for its work.
uninstall() {
    local dir=$1 unix_dir
    unix_dir=$(winepath -u "$dir")
    wine "$dir\\uninstall.exe" /S || return 1
    for ((i = 0; i < 300; i++)); do
        if [[ ! -e $unix_dir/uninstall.exe ]] && ! wine reg query "$key" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.2
    done
    return 1
}
# With the dialog open, the uninstaller (run in place, so that it is waited
# for) must remove nothing.
uninstall_refused() {
    wine "$programs\\uninstall.exe" /S "_?=$programs"
    holds "$drive_c/Program Files/MORVANE" "${files[@]}" uninstall.exe &&
        test -s "$menu/MORVANE.lnk" && wine reg query "$key" >/dev/null 2>&1
}

# The system's PATH and the user's, as the registry holds them; nothing
# for a value that is not there.
environment_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
path_of() { # KEY
    { wine reg query "$1" /v Path 2>/dev/null || true; } | tr -d '\r' |
        sed -n 's/^ *Path *REG_[A-Z_]*SZ *//p'
}
# A PATH as long as a machine with many tools has, and longer than NSIS's
# strings: it must come through whole.
long_path='%SystemRoot%\system32;%SystemRoot%;%SystemRoot%\System32\Wbem'
for ((i = 0; ${#long_path} < 3200; i++)); do
    long_path+=";C:\Program Files\Vendor $i\Tools\bin"
done
wine_path=$(path_of "$environment_key")
wine reg add "$environment_key" /v Path /t REG_EXPAND_SZ /d "$long_path" /f >/dev/null 2>&1
check "a system PATH of ${#long_path} characters to begin with" \
    test "$(path_of "$environment_key")" == "$long_path"
user_path_before=$(path_of 'HKCU\Environment')

check "the installer is a 64-bit program" \
    grep -q 'PE32+ executable (GUI) x86-64' <(file "$setup")

# Into Program Files, silently.
before=$(traces)
programs='C:\Program Files\MORVANE'
check "silent install into Program Files" wine "$setup" /S
check "Program Files\\MORVANE holds the programs, texts and uninstaller" \
    holds "$drive_c/Program Files/MORVANE" "${files[@]}" uninstall.exe
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
check "the Start-menu entry" test -s "$menu/MORVANE.lnk"
check "no desktop shortcut unless asked for" test ! -e "$drive_c/users/Public/Desktop/MORVANE.lnk"
values=$(uninstall_values || true)
for expected in DisplayName=MORVANE "DisplayVersion=$version" 'Publisher=MORVANE developers' \
    'DisplayIcon=C:\Program Files\MORVANE\morvane.exe,0' \
    'InstallLocation=C:\Program Files\MORVANE' \
    'UninstallString="C:\Program Files\MORVANE\uninstall.exe"' \
    'QuietUninstallString="C:\Program Files\MORVANE\uninstall.exe" /S' \
    NoModify=dword:00000001 NoRepair=dword:00000001; do
    check "uninstall key: $expected" grep -qxF "$expected" <<<"$values"
done
# In KiB, the programs' and texts' sizes.
size_kib=$(du -k --apparent-size -c "$drive_c/Program Files/MORVANE/"{morvane.exe,morvane-cli.exe,LICENSE.txt,README.txt} |
    tail -n 1 | cut -f 1)
estimated=$((16#$(sed -n 's/^EstimatedSize=dword:\([0-9a-f]*\)$/\1/p' <<<"$values")))
check "uninstall key: EstimatedSize $estimated KiB for $size_kib KiB of files" \
    test $((estimated - size_kib)) -ge -8 -a $((estimated - size_kib)) -le 8
check "the installed programs work; no uninstall while one runs" \
    programs_work "$programs" uninstall_refused
check "PATH is left alone unless asked" test "$(path_of "$environment_key")" == "$long_path"
check "silent uninstall" uninstall "$programs"
after=$(traces)
check "nothing of ours is left" diff <(echo "$before") <(echo "$after")

# Asked to add MORVANE to PATH: the folder is the system PATH's last entry,
# the rest kept whole; the user's PATH is not touched; the uninstaller
# takes away that entry and nothing else.
check "silent install with /ADDTOPATH=1" wine "$setup" /S /ADDTOPATH=1
check "the system PATH ends in the folder, the rest whole" \
    test "$(path_of "$environment_key")" == "$long_path;$programs"
check "the user's PATH is not touched" test "$(path_of 'HKCU\Environment')" == "$user_path_before"
check "silent uninstall after /ADDTOPATH=1" uninstall "$programs"
check "the system PATH is the same as before the install" \
    test "$(path_of "$environment_key")" == "$long_path"
check "nothing of ours is left after /ADDTOPATH=1" diff <(echo "$before") <(traces)

# The folder on PATH already: the installer adds nothing, so the
# uninstaller takes nothing away.
wine reg add "$environment_key" /v Path /t REG_EXPAND_SZ /d "$long_path;$programs" /f >/dev/null 2>&1
check "silent install with /ADDTOPATH=1, the folder on PATH already" wine "$setup" /S /ADDTOPATH=1
check "no second entry" test "$(path_of "$environment_key")" == "$long_path;$programs"
check "silent uninstall, the folder on PATH before" uninstall "$programs"
check "the entry that was there before stays" \
    test "$(path_of "$environment_key")" == "$long_path;$programs"

# A program started afterwards finds morvane-cli by its name. (With wine's
# own PATH: wine cuts a PATH of thousands of characters short as it hands
# it to a program it starts, which Windows does not.)
wine reg add "$environment_key" /v Path /t REG_EXPAND_SZ /d "$wine_path" /f >/dev/null 2>&1
check "silent install with /ADDTOPATH=1, wine's own PATH" wine "$setup" /S /ADDTOPATH=1
check "morvane-cli runs by its name from another folder" \
    bash -c "cd '$work/out' && wine cmd /c 'morvane-cli --version' | tr -d '\r' | grep -qx 'morvane-cli $version'"
check "silent uninstall, wine's own PATH" uninstall "$programs"
check "wine's own PATH as before" test "$(path_of "$environment_key")" == "$wine_path"
check "morvane-cli is not found by its name after the uninstall" \
    bash -c "cd '$work/out' && ! wine cmd /c 'morvane-cli --version' 2>/dev/null | grep -q morvane"
wine reg add "$environment_key" /v Path /t REG_EXPAND_SZ /d "$long_path" /f >/dev/null 2>&1

# Into a folder of the user's choosing that already holds a file of theirs.
# (No space in it: wine would quote the argument, which Windows does not.)
chosen='C:\ツール\MORVANE'
mkdir -p "$drive_c/ツール/MORVANE"
echo memo >"$drive_c/ツール/MORVANE/メモ.txt"
check "silent install into $chosen" wine "$setup" /S "/D=$chosen"
check "$chosen holds ours beside the user's file" \
    holds "$drive_c/ツール/MORVANE" "${files[@]}" uninstall.exe メモ.txt
check "uninstall key: InstallLocation" \
    grep -qxF "InstallLocation=$chosen" <(uninstall_values)
check "silent uninstall from $chosen" uninstall "$chosen"
check "the user's file stays, nothing of ours" holds "$drive_c/ツール/MORVANE" メモ.txt
rm -rf "$drive_c/ツール"
check "nothing else of ours is left" diff <(echo "$before") <(traces)

# The portable zip.
check "the zip holds exactly ${files[*]}" \
    diff <(printf '%s\n' "${files[@]}") <(unzip -Z1 "$zip" | LC_ALL=C sort)
unzip -q "$zip" -d "$drive_c/users/Public/ポータブル"
check "the zip's programs work from where they were unpacked" \
    programs_work 'C:\users\Public\ポータブル'

check "SHA256SUMS names every artifact" \
    diff <(cd "$dist" && ls | grep -vx SHA256SUMS) <(sed 's/^[0-9a-f]*  //' "$dist/SHA256SUMS")
check "SHA256SUMS checks" bash -c "cd '$dist' && sha256sum --quiet -c SHA256SUMS"

echo "installer: $((checks - failures)) passed, $failures failed"
((failures == 0))
