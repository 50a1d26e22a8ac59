#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes the definitions of the index's fixture catalogue into OUT_DIR.

    index_fixture.py OUT_DIR

What the search index must answer as the scans do: match keys repeated in
one command and across commands and command ids, attribute ids that differ
only in their type code, foreign attributes, the shared unit at number 3,
a table of 10003 entries (keys at positions 3 and 10000, 9999 and 10001),
units at numbers 254, 255 and 256 (the last two with 0xFF ids and the same
attribute numbers), and component names that are prefixes of each other.
"""
import os
import sys

FILLERS = range(5, 254)


def entry(unit, cid, k, attr, typ=1, foreign=False, extra=""):
    key = "foreign" if foreign else "attr"
    return "      - {%s: %d, type: %d, cli: /@/show/%s/c%d/e%d%s}" % (key, attr, typ, unit, cid, k, extra)


def unit(name, commands):
    """commands: [(cid, [(attr, type, foreign, extra), ...]), ...]"""
    lines = ["unit: " + name, "commands:"]
    k = 0
    for cid, items in commands:
        lines += ["  - cid: %d" % cid, "    entries:"]
        for attr, typ, foreign, extra in items:
            lines.append(entry(name, cid, k, attr, typ, foreign, extra))
            k += 1
    return "\n".join(lines) + "\n"


def a(attr, typ=1, foreign=False, extra=""):
    return (attr, typ, foreign, extra)


ENUM = ", enum: {0: off, 1: on}"
# An entry whose match key an earlier entry of its command id holds.
SHADOWED = ", allow: [unreachable]"
MARK_KEY = ", flags: [mark, key]"


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rows = [(1, "ab", "unit"), (2, "abc", "absent"), (3, "abcd", "unit"), (4, "long_table", "unit")]
    for n in FILLERS:
        rows.append((n, "fill_%03d" % n, ["absent", "empty", "empty-bare"][n % 3]))
    rows += [(254, "edge_254", "unit"), (255, "high_255", "unit"), (256, "high_256", "unit"),
             (257, "abcde", "empty")]
    with open(os.path.join(out, "registry.yaml"), "w") as f:
        f.write("placeholder: zero\ncomponents:\n")
        for n, name, kind in rows:
            f.write("  - [%d, %s, %s]\n" % (n, name, kind))

    units = {
        "ab": [
            (2, [a(1), a(2, 2, extra=MARK_KEY), a(1, 3, extra=SHADOWED), a(3, foreign=True)]),
            (4, [a(1, 4), a(5, extra=ENUM), a(2, extra=MARK_KEY)]),
            (4, [a(6), a(1, extra=MARK_KEY + SHADOWED)]),
            (6, [a(7, extra=ENUM), a(8, foreign=True), a(5, 9, extra=MARK_KEY)]),
        ],
        "abcd": [(0, [a(1)]), (0, [a(2)]), (0, [a(1, 2, extra=SHADOWED)]), (0, [a(3, extra=ENUM)]),
                 (102, [a(2)]), (100, [a(4)]), (3, [a(1, 5)])],
        "edge_254": [(2, [a(1), a(2, foreign=True), a(1, extra=SHADOWED)]), (4, [a(3, extra=ENUM), a(2)])],
        "high_255": [(2, [a(1), a(2, extra=MARK_KEY), a(3, foreign=True)]), (4, [a(1), a(4, extra=ENUM)])],
        "high_256": [(2, [a(4), a(1)]), (6, [a(2), a(2, extra=MARK_KEY + SHADOWED), a(5)])],
    }
    # The long table: commands of 100 entries, entry k with attribute
    # 16 + k except for the keys that test the search's reach.
    special = {3: 1, 9999: 2, 10000: 1, 10001: 3}
    long_cmds = []
    for start in range(0, 10003, 100):
        items = [a(special.get(k, 16 + k)) for k in range(start, min(start + 100, 10003))]
        long_cmds.append((2 + start // 50, items))
    units["long_table"] = long_cmds
    for name, commands in units.items():
        with open(os.path.join(out, name + ".yaml"), "w") as f:
            f.write(unit(name, commands))


if __name__ == "__main__":
    main()
