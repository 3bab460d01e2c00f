#!/usr/bin/env bash
# The layer check passes on the tree as it is, and refuses each include
# below that crosses the layers, planted in a copy of the tree.
set -euo pipefail
root=$1
check=$root/tools/check-layers.py

"$check" "$root" || { echo "FAIL: the tree breaks its own layer table" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tree"
cp "$root/CONTRIBUTING.md" "$work/tree/"
for d in engine dialog_front cli dialog platform app res installer; do cp -r "$root/$d" "$work/tree/"; done
fails=0
# file that gets the include | the include
while IFS='|' read -r file header; do
    cp "$root/$file" "$work/tree/$file" # without the last row's include
    printf '#include "%s"\n' "$header" >>"$work/tree/$file"
    if out=$("$check" "$work/tree"); then
        echo "FAIL: $file including $header passed" >&2
        fails=1
    elif ! grep -qF "$file" <<<"$out" || ! grep -qF "$header" <<<"$out"; then
        echo "FAIL: $file including $header: the report does not name it: $out" >&2
        fails=1
    fi
done <<'TABLE'
engine/run.cpp|dialog/morvane_dlg.h
engine/job.h|cli/options.h
engine/run.cpp|dialog_front/run_front.h
dialog_front/run_front.cpp|dialog/morvane_dlg.h
dialog_front/gen_settings.cpp|platform/framework.h
cli/main.cpp|dialog_front/gen_settings.h
platform/core/crt.cpp|engine/job.h
cli/main.cpp|dialog/run_displays.h
cli/main.cpp|platform/framework.h
platform/framework_common.cpp|platform/qt/qt_access.h
dialog/morvane_dlg.cpp|platform/win32/win32_access.h
res/main_dialog.cpp|platform/framework.h
app/morvane_app.cpp|engine/run.h
TABLE
exit $fails
