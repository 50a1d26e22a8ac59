# SPDX-License-Identifier: Apache-2.0
"""Runs the examples of the documents as they are written and compares what
they print with what the documents show.

What counts as an example:
  - Markdown (README.md, docs/*.md): a fenced block whose first line begins
    with "$ ". Each "$ " line is a command (a line ending in a backslash
    goes on in the next), and the lines after it, up to the next command or
    the end of the block, are what it prints: standard output and standard
    error as a terminal shows them.
  - A man page (docs/man/*): the lines between .nf and .fi in its EXAMPLES
    section that begin with "$ ", read the same way once the roff escapes
    are undone.
  - In what a command prints, a line "..." stands for any number of lines,
    and "..." within a line for any text on that line.
  - A file for the examples: a fenced block right after a paragraph that
    is only `PATH`: (or `PATH` (a remark):) is written to PATH, in the
    scratch folder, before the examples that follow it run.

The examples of one document run in order, in one scratch folder that
stands for the top of the tree: its files and folders are links to the
source tree's, build/native is the build being tested and --file adds the
fixtures that the examples name. The commands of one block run in one bash,
so that "echo $?" and "source" work; the build's tools come first on PATH.

An example that truly cannot run here (it needs an installed package, or a
build for another machine) is marked just before it: "<!-- not run: WHY -->"
before a Markdown block, a roff comment '.\\" not run: WHY' before a man
page's command. The marks are counted and listed in the output.

  examples_test.py --source DIR --build DIR --tool PROGRAM... [--file NAME=PATH...] [DOCUMENT...]

Without DOCUMENTs: README.md, docs/*.md and docs/man/* of the source tree.
Exit status 0 when every example printed what its document shows.
"""
import argparse
import difflib
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

NOT_RUN_MD = re.compile(r"^<!--\s*not run:\s*(.*?)\s*-->$")
NOT_RUN_ROFF = re.compile(r'^\.\\"\s*not run:\s*(.*?)\s*$')
FENCE = re.compile(r"^( *)(```+|~~~+)")
FILE_LABEL = re.compile(r"^`([^`\s]+)`(?: \([^)]*\))?:$")


class Example:
    def __init__(self, document, line, commands, not_run=None):
        self.document = document
        self.line = line            # of the first command, 1-based
        self.commands = commands    # [(command, [expected lines])]
        self.not_run = not_run


class FileBlock:
    def __init__(self, document, line, path, text):
        self.document, self.line, self.path, self.text = document, line, path, text


def split_commands(lines):
    """[(command, expected lines)] of a block's lines, the first a "$ " line."""
    commands = []
    i = 0
    while i < len(lines):
        command = lines[i][2:]
        while command.endswith("\\") and i + 1 < len(lines):
            i += 1
            command = command[:-1] + "\n" + lines[i]
        i += 1
        expected = []
        while i < len(lines) and not lines[i].startswith("$ "):
            expected.append(lines[i])
            i += 1
        commands.append((command, expected))
    return commands


def markdown_items(path, name):
    """The examples and files of a Markdown document, in order."""
    lines = path.read_text(encoding="utf-8").split("\n")
    items = []
    i = 0
    while i < len(lines):
        fence = FENCE.match(lines[i])
        if not fence:
            i += 1
            continue
        # A block in a list is indented as its fence.
        indent, marks = fence.groups()
        start = i
        end = start + 1
        while end < len(lines) and not lines[end].lstrip(" ").startswith(marks):
            end += 1
        body = [line[len(indent):] if line.startswith(indent) else line.lstrip(" ")
                for line in lines[start + 1:end]]
        # The paragraph before the block: its mark or its file label.
        before = start - 1
        while before >= 0 and lines[before].strip() == "":
            before -= 1
        top = before
        while top > 0 and lines[top - 1].strip() != "":
            top -= 1
        above = " ".join(line.strip() for line in lines[top:before + 1]) if before >= 0 else ""
        if body and body[0].startswith("$ "):
            mark = NOT_RUN_MD.match(above)
            items.append(Example(name, start + 2, split_commands(body), mark.group(1) if mark else None))
        elif FILE_LABEL.match(above):
            items.append(FileBlock(name, start + 2, FILE_LABEL.match(above).group(1),
                                   "\n".join(body) + "\n"))
        i = end + 1
    return items


ROFF_ESCAPES = [(r"\-", "-"), (r"\(aq", "'"), (r"\(dq", '"'), (r"\(ga", "`"), (r"\&", ""),
                (r"\fB", ""), (r"\fI", ""), (r"\fR", ""), (r"\fP", ""), (r"\ ", " "), (r"\e", "\\")]


def unroff(line):
    out = []
    i = 0
    while i < len(line):
        if line.startswith("\\\\", i):
            out.append("\\")
            i += 2
            continue
        for escape, text in ROFF_ESCAPES:
            if line.startswith(escape, i):
                out.append(text)
                i += len(escape)
                break
        else:
            out.append(line[i])
            i += 1
    return "".join(out)


def man_items(path, name):
    """The examples of a man page's EXAMPLES section."""
    lines = path.read_text(encoding="utf-8").split("\n")
    items = []
    in_examples = in_nf = False
    block = []  # (line number, text, mark)
    mark = None

    def close():
        # Each command with the lines after it; a mark belongs to its command.
        # A block that does not begin with a command is no example.
        segments = []
        for number, text, marked in block:
            if text.startswith("$ "):
                segments.append((number, marked, [text]))
            elif segments:
                segments[-1][2].append(text)
            else:
                break
        for number, marked, texts in segments:
            items.append(Example(name, number, split_commands(texts), marked))
        block.clear()

    for number, raw in enumerate(lines, 1):
        if raw.startswith(".SH"):
            in_examples = raw.split(None, 1)[1:] == ["EXAMPLES"]
            continue
        if not in_examples:
            continue
        if raw.startswith(".nf"):
            in_nf = True
            continue
        if raw.startswith(".fi"):
            in_nf = False
            close()
            continue
        if not in_nf:
            continue
        if raw.startswith(".") or raw.startswith("'"):
            found = NOT_RUN_ROFF.match(raw)
            if found:
                mark = found.group(1)
            continue
        text = unroff(raw)
        block.append((number, text, mark if text.startswith("$ ") else None))
        if text.startswith("$ "):
            mark = None
    return items


def pattern(expected):
    """A regular expression of what a command prints, "..." standing for
    anything (a whole line of it for any lines)."""
    parts = []
    for line in expected:
        if line == "...":
            parts.append(r"(?:[^\n]*\n)*?")
        else:
            parts.append("[^\n]*?".join(re.escape(p) for p in line.split("...")) + r"\n")
    return re.compile("".join(parts))


def scratch_folder(source, build, files):
    """A folder that stands for the top of the tree."""
    top = pathlib.Path(tempfile.mkdtemp(prefix="cmdpaths-examples-"))
    for entry in source.iterdir():
        if entry.name not in ("build", ".git"):
            (top / entry.name).symlink_to(entry)
    (top / "build").mkdir()
    (top / "build" / "native").symlink_to(build)
    for name, target in files:
        place = top / name
        place.parent.mkdir(parents=True, exist_ok=True)
        place.symlink_to(target)
    return top


def write_file(top, item):
    place = top / item.path
    first = top / pathlib.PurePosixPath(item.path).parts[0]
    if first.is_symlink() or ".." in pathlib.PurePosixPath(item.path).parts:
        raise SystemExit(f"{item.document}:{item.line}: the file {item.path} would land in the source tree")
    place.parent.mkdir(parents=True, exist_ok=True)
    place.write_text(item.text, encoding="utf-8")


def run_block(top, example, env):
    """What each command of the block printed, run in one bash."""
    marker = "\x1e--example-command-{}--\x1e"
    script = ["exec 2>&1", "__status=0"]
    for i, (command, _) in enumerate(example.commands):
        script.append(f"printf '%s\\n' '{marker.format(i)}'")
        script.append("(exit $__status)")
        script.append(command)
        script.append("__status=$?")
    result = subprocess.run(["bash", "-c", "\n".join(script) + "\n"], cwd=top, env=env,
                            stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=300)
    text = result.stdout.decode("utf-8", "backslashreplace")
    outputs = []
    for i in range(len(example.commands)):
        begin = text.find(marker.format(i) + "\n")
        if begin < 0:
            outputs.append(None)  # the block's shell ended before it
            continue
        begin += len(marker.format(i)) + 1
        end = text.find(marker.format(i + 1) + "\n", begin)
        outputs.append(text[begin:] if end < 0 else text[begin:end])
    return outputs


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True, type=pathlib.Path)
    parser.add_argument("--build", required=True, type=pathlib.Path)
    parser.add_argument("--tool", action="append", default=[], type=pathlib.Path)
    parser.add_argument("--file", action="append", default=[])
    parser.add_argument("documents", nargs="*", type=pathlib.Path)
    args = parser.parse_args()
    source = args.source.resolve()
    documents = args.documents or ([source / "README.md"] + sorted((source / "docs").glob("*.md")) +
                                   sorted(p for p in (source / "docs" / "man").iterdir() if p.is_file()))
    files = []
    for f in args.file:
        name, _, target = f.partition("=")
        files.append((name, pathlib.Path(target).resolve()))

    tools = pathlib.Path(tempfile.mkdtemp(prefix="cmdpaths-examples-tools-"))
    for tool in args.tool:
        (tools / tool.name).symlink_to(tool.resolve())
    env = {k: v for k, v in os.environ.items() if k not in ("CMDPATHS_LIBRARY", "NO_COLOR", "BASH_ENV", "ENV")}
    env.update(PATH=f"{tools}:{env.get('PATH', '/usr/bin:/bin')}", LC_ALL="C.UTF-8", TERM="dumb")

    ran = failed = written = 0
    not_run = []
    try:
        for document in documents:
            name = str(document.resolve().relative_to(source)) if document.resolve().is_relative_to(source) \
                else str(document)
            items = man_items(document, name) if document.parent.name == "man" else markdown_items(document, name)
            top = scratch_folder(source, args.build.resolve(), files)
            try:
                for item in items:
                    if isinstance(item, FileBlock):
                        write_file(top, item)
                        written += 1
                        continue
                    if item.not_run is not None:
                        not_run.append(f"{item.document}:{item.line}: {item.not_run}")
                        continue
                    outputs = run_block(top, item, env)
                    for (command, expected), got in zip(item.commands, outputs):
                        ran += 1
                        shown = got if got is None or got == "" or got.endswith("\n") else got + "\n"
                        if shown is not None and pattern(expected).fullmatch(shown):
                            continue
                        failed += 1
                        print(f"{item.document}:{item.line}: $ {command}")
                        if shown is None:
                            print("  (not run: the commands before it ended the shell)")
                            continue
                        for line in difflib.unified_diff(expected, shown.split("\n")[:-1], "document", "printed",
                                                         lineterm="", n=2):
                            print("  " + line)
            finally:
                shutil.rmtree(top)
    finally:
        shutil.rmtree(tools)

    print(f"{ran} example commands of {len(documents)} documents run, {failed} failed, "
          f"{written} files written for them; {len(not_run)} marked not run")
    for line in not_run:
        print("  not run: " + line)
    if ran == 0:
        print("no example found: the documents or this test's reading of them changed")
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
