#!/usr/bin/env python3
"""Refuses an include that crosses the layers as CONTRIBUTING.md's table
draws them.

The table is the rule: each row names its layers (folders) in the first
column and, in the second, the folders or single headers of the project it
may include besides its own; anything else in that column (the standard
library, CLI11, Qt, system headers) is outside the project and not checked
here. A file belongs to the deepest layer folder that holds it; a project
include is `#include "folder/.../name.h"` from the repository root. Tests
and benchmarks are no layer and may include any. The tree checked is
the first argument, or this script's checkout. Exit status 0 when every include
keeps to the table, 1 with one line per include that does not.
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCES = (".c", ".cpp", ".h", ".inc", ".rc")


def read_table(text):
    """The rows of the layer table: {layer folder: [allowed prefixes]}."""
    rows = {}
    in_table = False
    for line in text.splitlines():
        if line.startswith("| layer | may include |"):
            in_table = True
            continue
        if in_table:
            if not line.startswith("|"):
                break
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) < 2 or set(cells[0]) <= set("-"):
                continue
            layers = re.findall(r"`([a-z0-9_/]+/)`", cells[0])
            allowed = re.findall(r"`([a-z0-9_/.]+)`", cells[1])
            for layer in layers:
                rows[layer] = [layer] + allowed
    return rows


def layer_of(path, layers):
    best = None
    for layer in layers:
        if path.startswith(layer) and (best is None or len(layer) > len(best)):
            best = layer
    return best


def allows(prefixes, target, layers):
    for p in prefixes:
        if p.endswith("/"):
            # A folder allows its own headers, not those of a deeper layer
            # of its own (platform/ is not platform/qt/).
            if target.startswith(p) and layer_of(target, layers) == p:
                return True
        elif target == p:
            return True
    return False


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT
    rows = read_table((root / "CONTRIBUTING.md").read_text(encoding="utf-8"))
    if not rows:
        print("check-layers: no layer table in CONTRIBUTING.md", file=sys.stderr)
        return 1
    files = sorted({str(f.relative_to(root)) for layer in rows
                    for f in (root / layer).rglob("*") if f.is_file()})
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
    faults = 0
    for name in files:
        if not name.endswith(SOURCES):
            continue
        layer = layer_of(name, rows)
        if layer is None:
            continue
        text = (root / name).read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            m = include.match(line)
            if not m or "/" not in m.group(1):
                continue  # a system header, or one beside the file
            target = m.group(1)
            if layer_of(target, rows) is None:
                continue  # not a layer's header (a generated file, say)
            if not allows(rows[layer], target, rows):
                print(f"{name}:{number}: {layer} may not include {target}")
                faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
