#!/bin/sh
# Stands in for morvane-cli when help2man reads its help: the subcommands'
# options are listed only by "morvane-cli text --help" and "csv --help", so
# --help here prints the program's help with both of theirs put in before
# the examples, which all three share, and what verify and plan add.
set -e
cli=$1
shift
case $1 in
--help)
    "$cli" --help | sed '/^Examples:/,$d'
    for command in text csv; do
        echo "Options of $command:"
        "$cli" "$command" --help | sed -n '/^Options:/,/^Examples:/p' | sed '1d;$d'
    done
    # verify takes the options of text and csv; its usage line, examples
    # and notes.
    usage() { "$cli" "$1" text --help | sed -n "s/^Usage: morvane-cli $1 text \(.*\)/$1 text|csv \1/p"; }
    echo "Checking a file ($(usage verify)):"
    "$cli" verify text --help | sed -n '/^Examples:/,$p' | sed '1d'
    # plan takes the job's options too, and two of its own.
    echo "Listing the parts of a job ($(usage plan)):"
    # Each with the lines its description continues on, indented deeper.
    "$cli" plan text --help |
        awk '/^  (FILE|--json|--names)/ { keep = 1; print; next }
             keep && /^   / { print; next }
             { keep = 0 }'
    "$cli" plan text --help | sed -n '/^Examples:/,$p' | sed '1d'
    "$cli" --help | sed -n '/^Examples:/,$p'
    ;;
*) exec "$cli" "$@" ;;
esac
