#!/usr/bin/env bash
# The documents' examples show what they print, and the check refuses a
# copy of the documents with one drift planted in it: a figure, an exit
# status no "echo $?" shows, a command block that is neither run nor says
# why, a row of the option table, a release name's version.
set -euo pipefail
root=$1 cli=$2 python=$3
check=$root/tools/check-doc-examples.py

"$python" "$check" --cli "$cli" "$root" || { echo "FAIL: the documents' examples" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0
# document | text in it | replaced by | what the report must say
while IFS='#' read -r doc text planted said; do
    rm -rf "$work/tree"
    mkdir -p "$work/tree/docs"
    cp "$root/README.md" "$work/tree/"
    cp "$root"/docs/*.md "$work/tree/docs/"
    "$python" - "$work/tree/$doc" "$text" "$planted" <<'PLANT'
import sys
path, text, planted = sys.argv[1:]
with open(path, encoding="utf-8") as f:
    content = f.read()
if text not in content:
    sys.exit(f"FAIL: {path} has no {text!r} to plant a drift in")
with open(path, "w", encoding="utf-8") as f:
    f.write(content.replace(text, planted, 1))
PLANT
    if out=$("$python" "$check" --cli "$cli" "$work/tree" 2>&1); then
        echo "FAIL: $doc with '$planted' for '$text' passed" >&2
        fails=1
    elif ! grep -qF -- "$said" <<<"$out"; then
        echo "FAIL: $doc with '$planted' for '$text': the report does not say '$said':" >&2
        echo "$out" >&2
        fails=1
    fi
done <<'TABLE'
README.md#wrote 256,000 bytes to a.txt#wrote 256,001 bytes to a.txt#README.md:
README.md#--key 1,2,3,4 --threads 2#--key 1,2,3 --threads 2#ended with exit status 2
docs/parts.md#data.csv: matches the job (28,900,000 bytes)#data.csv: matches the job (28,900,001 bytes)#docs/parts.md:
docs/parts.md#<!-- not run: no Kubernetes cluster is started by the tests -->##```yaml block names morvane-cli
README.md#before its line end (default 254)#before its line end (default 253)#253, of --length
README.md#| `--names` | plan |#| names | plan |#the table of options lacks --names
README.md#morvane_1.0.0.1_amd64.deb#morvane_1.0.0.2_amd64.deb#is not version
TABLE
exit $fails
