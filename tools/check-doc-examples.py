#!/usr/bin/env python3
"""Runs the examples of the documents and checks what they say they show.

tools/check-doc-examples.py [--cli MORVANE_CLI] [ROOT]

ROOT (default: the tree this script is in) holds README.md and docs/*.md.
MORVANE_CLI (default: ROOT/build/cli/morvane-cli) is put on PATH as
morvane-cli, as an installed one would be.

What a document shows and this checks:

- A ```console block is a terminal session: a line "$ COMMAND" is typed
  (a command ending in a backslash goes on to the next line), and the
  lines up to the next "$ " are what it prints, standard output and
  standard error as a terminal would interleave them. "..." in such a line
  stands for any text within the line; a line that is "..." alone stands
  for any number of lines. A command must end with exit status 0, unless
  the next command is "echo $?", whose output then shows the status.
  Every block of a document runs in one shell, in order, in a fresh
  folder of its own, so that a later block can use what an earlier one
  made or set.
- A block of shell, YAML or batch commands that names morvane-cli and is
  not a console session says why it is not run here, in the comment on
  the line before it: "<!-- not run: REASON -->", or "<!-- tools/NAME: ...
  -->" for a script that runs it (tools/test-slurm.sh).
- The table of options in README.md names every option that a command's
  help lists, and no other.
- A release file named with a version (morvane_1.0.0.1_amd64.deb,
  morvane-1.0.0.1-win64.zip) names the program's own version.

Exit status 0 when every document holds, 1 with each difference named by
its document and line otherwise, 2 for bad usage.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

# Blocks of these languages are commands a reader might run.
COMMAND_LANGUAGES = {"sh", "bash", "shell", "bat", "yaml"}
FENCE = re.compile(r"^(\s*)```(\S*)\s*$")
MARKER = re.compile(r"^\s*<!--\s*(not run:\s*\S.*|tools/\S+:.*)-->\s*$")
VERSIONED_NAME = re.compile(r"\bmorvane(?:-cli)?[_:-]v?(\d+\.\d+\.\d+\.\d+)")
END_MARK = "\x1eEND"
# morvane-cli as a command, not part of a file name (morvane-cli_1.0.0.1_amd64.deb).
RUNS_CLI = re.compile(r"(?<![\w./-])morvane-cli(?![\w.-])")


class Block:
    def __init__(self, doc, line, language, lines, marker):
        self.doc = doc
        self.line = line  # of the opening fence, from 1
        self.language = language
        self.lines = lines  # (line number, text), the fence's indent taken off
        self.marker = marker


class Command:
    def __init__(self, doc, line, text):
        self.doc = doc
        self.line = line
        self.text = text
        self.expected = []


def blocks_of(doc, text):
    """The fenced blocks of a Markdown text, each with the comment before it."""
    blocks = []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        fence = FENCE.match(lines[i])
        if not fence:
            i += 1
            continue
        indent, language = fence.group(1), fence.group(2)
        before = next((lines[j] for j in range(i - 1, -1, -1) if lines[j].strip()), "")
        marker = before.strip() if MARKER.match(before) else None
        body = []
        j = i + 1
        while j < len(lines) and not re.match(r"^\s*```\s*$", lines[j]):
            line = lines[j]
            body.append((j + 1, line[len(indent):] if line.startswith(indent) else line.lstrip()))
            j += 1
        blocks.append(Block(doc, i + 1, language, body, marker))
        i = j + 1
    return blocks


def commands_of(block, problems):
    """The commands of a console block, each with the lines it shows."""
    commands = []
    continued = False
    for number, line in block.lines:
        if continued:
            commands[-1].text += "\n" + line
            continued = line.endswith("\\")
        elif line.startswith("$ "):
            commands.append(Command(block.doc, number, line[2:]))
            continued = line.endswith("\\")
        elif commands:
            commands[-1].expected.append(line)
        elif line.strip():
            problems.append(f"{block.doc}:{number}: a console block shows output before any "
                            f"'$ ' command: {line}")
    return commands


def pattern_of(expected):
    """A regular expression for the lines a command shows."""
    parts = []
    for line in expected:
        if line == "...":
            parts.append(r"(?:[^\n]*\n)*?")
        else:
            pieces = [re.escape(piece) for piece in line.split("...")]
            parts.append(r"[^\n]*?".join(pieces) + r"\n")
    return re.compile("".join(parts))


def run_session(doc, commands, bindir, problems):
    """Runs a document's commands in one shell, each command's output and
    status kept apart, and names every one that shows otherwise."""
    if not commands:
        return
    script = ["cd \"$MORVANE_DOC_WORK\""]
    for i, command in enumerate(commands):
        script.append(f"{{ {command.text}\n}} 2>&1")
        script.append(f"__status=$?; printf '\\n{END_MARK} %s\\n' \"$__status\"; "
                      f"(exit \"$__status\")")
    work = tempfile.mkdtemp(prefix="morvane-doc.")
    try:
        env = dict(os.environ)
        env["PATH"] = f"{bindir}{os.pathsep}{env.get('PATH', '')}"
        env["MORVANE_DOC_WORK"] = work
        env["LC_ALL"] = "C.UTF-8"
        # GNU parallel keeps its files here rather than in the home folder.
        env["PARALLEL_HOME"] = os.path.join(work, ".parallel")
        try:
            done = subprocess.run(["bash", "--noprofile", "--norc", "-c", "\n".join(script)],
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, env=env, timeout=300)
        except subprocess.TimeoutExpired:
            problems.append(f"{doc}: its examples did not end within 300 seconds")
            return
    finally:
        shutil.rmtree(work, ignore_errors=True)
    output = done.stdout.decode("utf-8", errors="replace")
    pieces = output.split("\n" + END_MARK + " ")
    for i, command in enumerate(commands):
        where = f"{command.doc}:{command.line}: $ {command.text}"
        if i + 1 >= len(pieces):
            problems.append(f"{where}\n    did not run (the session ended before it)")
            return
        shown = pieces[i] if i == 0 else pieces[i].split("\n", 1)[1] if "\n" in pieces[i] else ""
        status = int(pieces[i + 1].split("\n", 1)[0])
        actual = shown if shown.endswith("\n") or not shown else shown + "\n"
        if not pattern_of(command.expected).fullmatch(actual):
            problems.append(
                f"{where}\n    shows:\n" + "".join(f"      {l}\n" for l in command.expected)
                + "    printed:\n" + "".join(f"      {l}\n" for l in actual.splitlines()))
        checked = i + 1 < len(commands) and commands[i + 1].text.strip() == "echo $?"
        if status != 0 and not checked:
            problems.append(f"{where}\n    ended with exit status {status}, and no 'echo $?' "
                            f"after it shows that")


# A number as the help and the table write it ("1,000,000", "255"), not
# a part of a word ("1G", "K0") or of a decimal.
NUMBER = re.compile(r"(?<![\w.,])\d[\d,]*(?<!,)(?![\w.]|,\d)")


def help_options(cli):
    """The options that the helps of morvane-cli list, each with all that
    they say of it."""
    options = {}
    for args in (["--help"], ["text", "--help"], ["csv", "--help"], ["verify", "text", "--help"],
                 ["verify", "csv", "--help"], ["plan", "text", "--help"],
                 ["plan", "csv", "--help"]):
        # Wide enough that no description is broken.
        env = dict(os.environ, COLUMNS="1000")
        text = subprocess.run([cli, *args], stdout=subprocess.PIPE, check=True,
                              env=env).stdout.decode()
        option = None
        for line in text.splitlines():
            match = re.match(r"^  (?:-\w,)?(--[a-z][a-z-]*)", line)
            if match:
                option = match.group(1)
                options[option] = options.get(option, "") + " " + line
            elif option and line.startswith("   "):
                options[option] += " " + line
            else:
                option = None
    return options


def table_rows(text):
    """The rows of the Markdown tables whose first cell names options: the
    options, and the figures of the other cells."""
    rows = []
    for number, line in enumerate(text.split("\n"), 1):
        if not line.startswith("|") or re.match(r"^\|[\s|:-]+\|$", line):
            continue
        cells = re.split(r"(?<!\\)\|", line)[1:-1]
        options = re.findall(r"`(--[a-z][a-z-]*)", cells[0]) if cells else []
        if options:
            rows.append((number, options, NUMBER.findall(" ".join(cells[1:]))))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("root", nargs="?", default=Path(__file__).resolve().parent.parent)
    parser.add_argument("--cli", help="the morvane-cli to run")
    args = parser.parse_args()
    root = Path(args.root)
    cli = Path(args.cli or root / "build" / "cli" / "morvane-cli").resolve()
    if not os.access(cli, os.X_OK):
        print(f"check-doc-examples: no morvane-cli at {cli} (build first)", file=sys.stderr)
        return 2
    version = subprocess.run([str(cli), "--version"], stdout=subprocess.PIPE,
                             check=True).stdout.decode().split()[-1]

    problems = []
    docs = [root / "README.md", *sorted((root / "docs").glob("*.md"))]
    bindir = tempfile.mkdtemp(prefix="morvane-doc-bin.")
    try:
        os.symlink(cli, os.path.join(bindir, "morvane-cli"))
        ran = 0
        for path in docs:
            doc = str(path.relative_to(root))
            text = path.read_text(encoding="utf-8")
            commands = []
            for block in blocks_of(doc, text):
                if block.language == "console":
                    commands += commands_of(block, problems)
                elif (block.language in COMMAND_LANGUAGES and not block.marker and
                      any(RUNS_CLI.search(re.sub(r"(^|\s)#.*", "", line))
                          for _, line in block.lines)):
                    problems.append(
                        f"{doc}:{block.line}: a ```{block.language} block names morvane-cli: "
                        f"make it a ```console session, or say on the line before it why it "
                        f"is not run (<!-- not run: REASON -->)")
            for number, line in enumerate(text.split("\n"), 1):
                for match in VERSIONED_NAME.finditer(line):
                    if match.group(1) != version:
                        problems.append(f"{doc}:{number}: {match.group(0)} is not version "
                                        f"{version}")
            run_session(doc, commands, bindir, problems)
            ran += len(commands)
    finally:
        shutil.rmtree(bindir, ignore_errors=True)

    readme = (root / "README.md").read_text(encoding="utf-8")
    helps = help_options(str(cli))
    tabled = set()
    for number, options, figures in table_rows(readme):
        tabled.update(options)
        told = set(NUMBER.findall(" ".join(helps.get(option, "") for option in options)))
        for figure in figures:
            if figure not in told:
                problems.append(f"README.md:{number}: {figure}, of {', '.join(options)}, is "
                                f"not what the help says of it")
    for option in sorted(set(helps) - tabled):
        problems.append(f"README.md: the table of options lacks {option}, which the help lists")
    for option in sorted(tabled - set(helps)):
        problems.append(f"README.md: the table of options names {option}, which no help lists")

    for problem in problems:
        print(f"check-doc-examples: {problem}", file=sys.stderr)
    if problems:
        print(f"check-doc-examples: {len(problems)} problem(s)", file=sys.stderr)
        return 1
    print(f"check-doc-examples: the {ran} commands in {len(docs)} documents show what they "
          f"print")
    return 0


if __name__ == "__main__":
    sys.exit(main())
