#!/usr/bin/env bash
# Files of morvane-cli loaded into real databases, each started by this
# script under one temporary folder and stopped by its process id whatever
# happens (nothing in /etc is read or changed, no port is opened):
#
# - SQLite (the sqlite3 shell): .import --csv of a file with --header into
#   a new table, which takes its column names from it, and of one without
#   into an existing table;
# - PostgreSQL (Debian's server, a throw-away cluster on a Unix socket):
#   COPY ... CSV and COPY ... CSV HEADER of CR LF and LF files, one of them
#   straight from morvane-cli's standard output;
# - MariaDB (Debian's server, the same way): LOAD DATA LOCAL INFILE ...
#   LINES TERMINATED BY '\n' of an --newline lf file leaves no CR in any
#   field (and of a CR LF file would leave one in every row's last).
#
# Every file is checked with verify first; each table's row count is the
# job's and a few rows (first, middle, last) are the file's lines. Ends
# with the rate --rate reached into a pipe, as a report, not a check.
#
# tools/test-databases.sh [MORVANE_CLI]   (default: build/cli/morvane-cli)
# Runs as root, as CI does: the servers run as their own users.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=$(realpath "${1:-build/cli/morvane-cli}")
[[ -x $cli ]] || { echo "test-databases: no morvane-cli at $cli (build first)" >&2; exit 1; }
[[ $(id -u) -eq 0 ]] || { echo "test-databases: run as root (the servers run as their users)" >&2; exit 1; }
tools/setup.sh sqlite3 postgresql mariadb-server mariadb-client

started=$(date +%s)
work=$(mktemp -d /tmp/morvane-databases.XXXXXX)
chmod 755 "$work"
pg_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
pg_data=$work/pg/data
pg_sock=$work/pg
my_pid=
my_sock=$work/my/socket
failed=1

# Stops what was started, by its data folder or process id; prints the
# servers' logs when anything failed, and removes the folder.
finish() {
    set +e
    if [[ -f $pg_data/postmaster.pid ]]; then
        runuser -u postgres -- "$pg_bin/pg_ctl" -D "$pg_data" -m immediate -w stop >/dev/null
    fi
    if [[ -n $my_pid ]]; then
        kill "$my_pid" 2>/dev/null
        wait "$my_pid" 2>/dev/null
    fi
    if ((failed)); then
        for log in "$work"/pg/log "$work"/my/log; do
            [[ -f $log ]] && { echo "--- $log"; tail -n 30 "$log"; }
        done
    fi
    rm -rf "$work"
}
trap finish EXIT

fail() {
    echo "test-databases: FAIL: $*" >&2
    exit 1
}

# The jobs: 2,000 records of 4 fields of 6, under one key.
records=2000
job=(csv --records "$records" --fields 4 --field-length 6 --key 31,41,59,26)
declare -A options=(
    [crlf]=""
    [lf]="--newline lf"
    [crlf-header]="--header"
    [lf-header]="--newline lf --header"
)
for name in "${!options[@]}"; do
    # shellcheck disable=SC2086
    "$cli" "${job[@]}" ${options[$name]} --quiet "$work/$name.csv"
    # shellcheck disable=SC2086
    "$cli" verify "${job[@]}" ${options[$name]} --quiet "$work/$name.csv" ||
        fail "verify does not accept $name.csv"
done
chmod 644 "$work"/*.csv

# Line n (from 1) of a file as a table's row reads it: without its line end.
line() { sed -n "${2}p" "$1" | tr -d '\r'; }

# Compares a table's count and its rows 1, the middle one and the last
# (row_of N prints row N as f1,f2,f3,f4) with the file's records.
check_table() {
    local what=$1 file=$2 count=$3 skip=$4 row_of=$5 r
    [[ $count == "$records" ]] || fail "$what: $count rows, not $records"
    for r in 1 $((records / 2)) "$records"; do
        local got want
        got=$("$row_of" "$r")
        want=$(line "$file" $((r + skip)))
        [[ $got == "$want" ]] || fail "$what: row $r is '$got', the file has '$want'"
    done
    echo "test-databases: $what: $count rows, rows 1, $((records / 2)) and $records as in the file"
}

# --- SQLite -----------------------------------------------------------------
db=$work/sqlite.db
sqlite3 "$db" ".import --csv $work/crlf-header.csv named" \
    "CREATE TABLE plain(a TEXT, b TEXT, c TEXT, d TEXT)" ".import --csv $work/lf.csv plain"
[[ $(sqlite3 "$db" "SELECT group_concat(name) FROM pragma_table_info('named')") == f1,f2,f3,f4 ]] ||
    fail "sqlite: the new table's columns are not f1..f4"
sqlite_named() { sqlite3 "$db" "SELECT f1||','||f2||','||f3||','||f4 FROM named WHERE rowid = $1"; }
sqlite_plain() { sqlite3 "$db" "SELECT a||','||b||','||c||','||d FROM plain WHERE rowid = $1"; }
check_table "sqlite .import --csv, header, new table" "$work/crlf-header.csv" \
    "$(sqlite3 "$db" 'SELECT count(*) FROM named')" 1 sqlite_named
check_table "sqlite .import --csv, existing table" "$work/lf.csv" \
    "$(sqlite3 "$db" 'SELECT count(*) FROM plain')" 0 sqlite_plain
sqlite_seconds=$(($(date +%s) - started))

# --- PostgreSQL -------------------------------------------------------------
pg_started=$(date +%s)
install -d -o postgres -g postgres -m 700 "$work/pg"
install -o postgres -g postgres -m 600 /dev/null "$work/pg/log"
runuser -u postgres -- "$pg_bin/initdb" -D "$pg_data" -A trust -U postgres --no-sync \
    >"$work/pg/log" 2>&1
runuser -u postgres -- "$pg_bin/pg_ctl" -D "$pg_data" -l "$work/pg/log" -w -t 60 \
    -o "-k $pg_sock -c listen_addresses= -c fsync=off" start >/dev/null
chmod 755 "$work/pg"
pg() { psql -h "$pg_sock" -U postgres -d postgres -X -q -v ON_ERROR_STOP=1 -At "$@"; }
for name in crlf lf crlf-header lf-header; do
    table=${name//-/_}
    header=
    [[ $name == *header ]] && header=", HEADER"
    pg -c "CREATE TABLE $table (id serial, f1 text, f2 text, f3 text, f4 text)"
    pg -c "COPY $table (f1, f2, f3, f4) FROM STDIN (FORMAT csv$header)" <"$work/$name.csv"
    pg_row() { pg -c "SELECT concat_ws(',', f1, f2, f3, f4) FROM $table WHERE id = $1"; }
    skip=0
    [[ -n $header ]] && skip=1
    check_table "postgresql COPY CSV${header}, $name" "$work/$name.csv" \
        "$(pg -c "SELECT count(*) FROM $table")" "$skip" pg_row
    [[ $(pg -c "SELECT count(*) FROM $table WHERE f4 LIKE E'%\\r%'") == 0 ]] ||
        fail "postgresql: a CR in a field of $name"
done
# Straight from the pipe, as the help shows it.
pg -c "CREATE TABLE piped (f1 text, f2 text, f3 text, f4 text)"
# shellcheck disable=SC2086
"$cli" "${job[@]}" ${options[lf-header]} --quiet - |
    pg -c "COPY piped FROM STDIN (FORMAT csv, HEADER)"
[[ $(pg -c "SELECT count(*) FROM piped") == "$records" ]] || fail "postgresql: piped rows"
runuser -u postgres -- "$pg_bin/pg_ctl" -D "$pg_data" -m fast -w stop >/dev/null
pg_seconds=$(($(date +%s) - pg_started))

# --- MariaDB ----------------------------------------------------------------
my_started=$(date +%s)
install -d -o mysql -g mysql -m 755 "$work/my"
mariadb-install-db --user=mysql --datadir="$work/my/data" --auth-root-authentication-method=socket \
    --skip-test-db >"$work/my/log" 2>&1
mariadbd --user=mysql --datadir="$work/my/data" --socket="$my_sock" --skip-networking \
    --pid-file="$work/my/pid" --log-error="$work/my/log" --local-infile=1 --skip-log-bin \
    --innodb-flush-log-at-trx-commit=0 &
my_pid=$!
for ((i = 0; i < 600; i++)); do
    mariadb-admin --socket="$my_sock" ping >/dev/null 2>&1 && break
    kill -0 "$my_pid" 2>/dev/null || fail "mariadb: the server ended at its start"
    sleep 0.1
done
my() { mariadb --socket="$my_sock" --local-infile=1 -N -B -e "$1" m; }
mariadb --socket="$my_sock" -e "CREATE DATABASE m"
for name in lf crlf; do
    my "CREATE TABLE $name (id INT AUTO_INCREMENT PRIMARY KEY, f1 VARCHAR(8), f2 VARCHAR(8),
        f3 VARCHAR(8), f4 VARCHAR(8));
        LOAD DATA LOCAL INFILE '$work/$name.csv' INTO TABLE $name
        FIELDS TERMINATED BY ',' LINES TERMINATED BY '\\n' (f1, f2, f3, f4)"
done
my_row() { my "SELECT CONCAT_WS(',', f1, f2, f3, f4) FROM lf WHERE id = $1"; }
check_table "mariadb LOAD DATA LINES TERMINATED BY '\\n', lf" "$work/lf.csv" \
    "$(my 'SELECT COUNT(*) FROM lf')" 0 my_row
cr_lf=$(my "SELECT COUNT(*) FROM lf WHERE INSTR(CONCAT(f1, f2, f3, f4), CHAR(13)) > 0")
cr_crlf=$(my "SELECT COUNT(*) FROM crlf WHERE INSTR(f4, CHAR(13)) > 0")
[[ $cr_lf == 0 ]] || fail "mariadb: $cr_lf rows of the LF file keep a CR"
# The check sees a CR where there is one: the CR LF file keeps one a row.
[[ $cr_crlf == "$records" ]] || fail "mariadb: $cr_crlf rows of the CR LF file keep a CR"
echo "test-databases: mariadb: no CR in any field of the LF file ($records rows of the CR LF file keep one)"
mariadb-admin --socket="$my_sock" shutdown
wait "$my_pid"
my_pid=
my_seconds=$(($(date +%s) - my_started))

# --- --rate into a pipe, reported ---------------------------------------------
rate_started=$(date +%s%N)
bytes=$("$cli" text --rate 20M --size 40M --key 1,2,3,4 --quiet - | wc -c)
rate_ended=$(date +%s%N)
awk -v b="$bytes" -v ns=$((rate_ended - rate_started)) 'BEGIN {
    printf "test-databases: --rate 20M (20,971,520 B/s) into a pipe: %d bytes in %.2f s, %.0f B/s\n",
        b, ns / 1e9, b / (ns / 1e9) }'

failed=0
echo "test-databases: passed in $(($(date +%s) - started)) s (sqlite ${sqlite_seconds} s, postgresql ${pg_seconds} s, mariadb ${my_seconds} s)"
