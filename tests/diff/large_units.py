#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes the catalogues of the diff tests that are too large to write by
hand, each as OUT_DIR/NAME/definitions:

    large_units.py OUT_DIR

long, long_renamed: a unit of 10002 one-entry commands, the last one's cli
path renamed in the second (an entry that no search reaches);
wide_257, wide_256: a unit whose one command has 257 entries (its records
are refused) and the same command without its last entry.
"""
import os
import sys

from random_edits import write_files


def unit(commands):
    lines = ["unit: bulk_agent\ncommands:\n"]
    for cid, entries in commands:
        lines.append("  - cid: %d\n    entries:\n" % cid)
        for attr, cli in entries:
            lines.append("      - {attr: %d, type: 0x30, cli: %s}\n" % (attr, cli))
    return "".join(lines)


def write(out, name, text):
    write_files(os.path.join(out, name, "definitions"),
                {"registry.yaml": "placeholder: zero\ncomponents:\n  - [1, bulk_agent, unit]\n",
                 "bulk_agent.yaml": text})


def main(argv):
    if len(argv) != 1:
        sys.exit(__doc__)
    out = argv[0]
    long = [(k, [(k, "/@/show/bulk/item%d/__readonly__/TABLE_bulk/value" % k)]) for k in range(1, 10003)]
    write(out, "long", unit(long))
    long[-1] = (10002, [(10002, "/@/show/bulk/item10002/__readonly__/TABLE_bulk/renamed")])
    write(out, "long_renamed", unit(long))
    wide = [(1, [(k, "/@/show/bulk/wide/__readonly__/TABLE_bulk/field%d" % k) for k in range(1, 258)])]
    write(out, "wide_257", unit(wide))
    wide[0][1].pop()
    write(out, "wide_256", unit(wide))


if __name__ == "__main__":
    main(sys.argv[1:])
