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


def unit(commands):
    lines = ["unit: bulk_agent\ncommands:\n"]
    for cid, entries in commands:
        lines.append("  - cid: %d\n    entries:\n" % cid)
        for attr, cli in entries:
            lines.append("      - {attr: %d, type: 0x30, cli: %s}\n" % (attr, cli))
    return "".join(lines)


def write(out, name, text):
    folder = os.path.join(out, name, "definitions")
    os.makedirs(folder, exist_ok=True)
    files = {"registry.yaml": "placeholder: zero\ncomponents:\n  - [1, bulk_agent, unit]\n",
             "bulk_agent.yaml": text}
    for n, t in files.items():
        path = os.path.join(folder, n)
        if os.path.exists(path):
            with open(path) as f:
                if f.read() == t:
                    continue
        with open(path, "w") as f:
            f.write(t)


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
