#!/usr/bin/env bash
# Builds a Debian package from a finished build directory and checks it
# without installing anything on this machine: the file list and the control
# fields, then the programs run from the package's files unpacked into a
# temporary root.
#
# package_test.sh BUILD_DIR NAME VERSION EXPECTED_FILES DATA_DIR REQUIRED_DEPS FORBIDDEN_DEPS
#   EXPECTED_FILES  the package's files (not directories), one a line
#   REQUIRED_DEPS   space-separated packages that Depends must name
#   FORBIDDEN_DEPS  space-separated prefixes that Depends must not name
set -euo pipefail

build=$1 name=$2 version=$3 expected=$4 data=$5 required=$6 forbidden=$7
arch=$(dpkg --print-architecture)
work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; exit 1; }
deb=$work/out/${name}_${version}_${arch}.deb
if [[ ! -f $deb ]]; then
    echo "FAIL: no $(basename "$deb"); cpack made:" >&2
    ls "$work/out" >&2
    exit 1
fi

# Contents: exactly the expected files.
dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sed 's|^\./||' | sort >"$work/files"
if ! diff -u <(sort "$expected") "$work/files"; then
    fail "the package's files differ from $expected (- expected, + found)"
fi

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == "$name" ]] || fail "Package is '$(field Package)', not $name"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', not $version"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is '$(field Architecture)'"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
[[ -n $(field Description) ]] || fail "no Description"
depends=$(field Depends)
echo "Depends: $depends"
# One name a line, versions dropped.
names=$(tr ',' '\n' <<<"$depends" | sed 's/(.*)//; s/^ *//; s/ *$//')
for dep in $required; do
    grep -qx "$dep" <<<"$names" || fail "Depends does not name $dep"
done
for dep in $forbidden; do
    if grep -q "^$dep" <<<"$names"; then fail "Depends names $dep"; fi
done

# The programs, from the unpacked files.
dpkg-deb -x "$deb" "$work/root"
bin=$work/root/usr/bin
for program in "$bin"/*; do
    if ldd "$program" | grep -q 'not found'; then
        fail "$(basename "$program") needs a library that is not on this machine:"
        ldd "$program" | grep 'not found' >&2
    fi
done
got=$("$bin/morvane-cli" --version) || fail "morvane-cli --version exited $?"
[[ $got == "morvane-cli $version" ]] || fail "morvane-cli --version printed '$got'"
"$bin/morvane-cli" text --records 3 --length 5 --seed 1700000000 --quiet "$work/t.txt" ||
    fail "the TEXT job exited $?"
cmp "$work/t.txt" "$data/text_alnum_3x5.bin" || fail "the TEXT job's file differs"
"$bin/morvane-cli" csv --records 2 --fields 3 --field-length 4 --seed 1700000000 --quiet - \
    >"$work/c.csv" || fail "the CSV job exited $?"
cmp "$work/c.csv" "$data/csv_alnum_2x3x4.bin" || fail "the CSV job's file differs"

# The manual pages are readable pages of the right programs.
for page in "$work"/root/usr/share/man/man1/*.1.gz; do
    program=$(basename "$page" .1.gz)
    zcat "$page" | grep -m1 "^\.TH" | grep -qi "^\.TH \"\{0,1\}$program\"\{0,1\} " ||
        fail "$(basename "$page") does not open with the title of $program"
done
# Help broken over several lines reaches the page whole: the end of plan's
# FILE, on a line of its own in the help.
cli_page="$work/root/usr/share/man/man1/morvane-cli.1.gz"
if [[ -f $cli_page ]]; then
    zcat "$cli_page" | grep -qF "(default: part)" ||
        fail "morvane-cli.1.gz lacks the end of a description"
fi

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "$(basename "$deb"): all checks passed"
