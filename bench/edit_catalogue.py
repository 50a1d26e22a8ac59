#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Copies a catalogue written by shipped_shape.py with a few dozen edits, for
the diff benchmark's changed libraries:

    edit_catalogue.py [--edits RENAMES,CLI_CHANGES,REMOVALS] IN_DIR OUT_DIR

12 renamed enumeration values, 16 changed cli paths and 10 removed entries
unless --edits gives other counts, spread evenly over the units; each edit
breaks something for `cmdpaths diff`.
OUT_DIR receives a copy of every .yaml file of IN_DIR, edited; files whose
content stays the same are left untouched, and other .yaml files there are
removed. The output is a pure function of the input.
"""
import os
import re
import sys

RENAMES, CLI_CHANGES, REMOVALS = 12, 16, 10

ENTRY = re.compile(r"^      - \{")
CLI = re.compile(r"(cli: [^,}]+)")


def spread(candidates, count, what):
    """`count` of the candidates, evenly spaced, in order."""
    if len(candidates) < count:
        sys.exit("edit_catalogue.py: the input has %d places for %s, %d wanted"
                 % (len(candidates), what, count))
    return [candidates[i * len(candidates) // count] for i in range(count)]


def commands(lines):
    """The line numbers of each command's entries, in order."""
    out = []
    for i, line in enumerate(lines):
        if line.startswith("  - cid:"):
            out.append([])
        elif ENTRY.match(line):
            out[-1].append(i)
    return out


def main(argv):
    counts = (RENAMES, CLI_CHANGES, REMOVALS)
    if len(argv) == 4 and argv[0] == "--edits":
        counts = tuple(int(n) for n in argv[1].split(","))
        argv = argv[2:]
    if len(argv) != 2 or len(counts) != 3:
        sys.exit(__doc__)
    renames, cli_changes, removals = counts
    src, dst = argv
    names = sorted(n for n in os.listdir(src) if n.endswith(".yaml"))
    files = {}
    for n in names:
        with open(os.path.join(src, n)) as f:
            files[n] = f.read().split("\n")
    units = [n for n in names if n != "registry.yaml"]

    # Where each kind of edit may go, as (file, line). An entry is removed
    # only behind its command's head, from a command that keeps two or more,
    # and never next to an entry that another one shadows: the shadowed one
    # would become reachable, and its `allow` a warning.
    enums, clis, removable = [], [], []
    for n in units:
        lines = files[n]
        for cmd in commands(lines):
            for k, i in enumerate(cmd):
                line = lines[i]
                if "enum: {" in line and " 1: init," in line:
                    enums.append((n, i))
                elif " ro: " not in line and "mode" not in line and CLI.search(line):
                    # Not an output field nor a mode, whose cli paths are
                    # tied to their other paths.
                    clis.append((n, i))
                if k > 0 and len(cmd) >= 3 and "allow:" not in line and \
                        (k + 1 == len(cmd) or "allow:" not in lines[cmd[k + 1]]):
                    removable.append((n, i))
    renamed = spread(enums, renames, "renamed enumeration values")
    changed = spread([p for p in clis if p not in renamed], cli_changes, "changed cli paths")
    taken = set(renamed) | set(changed)
    removed = spread([p for p in removable if p not in taken], removals, "removed entries")

    for n, i in renamed:
        files[n][i] = files[n][i].replace(" 1: init,", " 1: initialising,")
    for n, i in changed:
        files[n][i] = CLI.sub(lambda m: m.group(1) + "x", files[n][i], count=1)
    for n, i in removed:
        files[n][i] = None

    os.makedirs(dst, exist_ok=True)
    for n in names:
        text = "\n".join(line for line in files[n] if line is not None)
        path = os.path.join(dst, n)
        if os.path.exists(path):
            with open(path) as f:
                if f.read() == text:
                    continue
        with open(path, "w") as f:
            f.write(text)
    for n in os.listdir(dst):
        if n.endswith(".yaml") and n not in files:
            os.remove(os.path.join(dst, n))


if __name__ == "__main__":
    main(sys.argv[1:])
