#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Prints what loading libcmdpaths costs a host: the library's load-time
relocations (relative and symbolic), the private dirty memory of its
mappings in a C host, and the start-up of that host against the same
program without the library (whole processes, interleaved pairs, median).

    load_figures.py LIBRARY HOST PLAIN RUNNER PAIRS
"""
import os
import re
import subprocess
import sys


def relocations(lib):
    """(relative, symbolic) dynamic relocations of a library."""
    out = subprocess.run(["readelf", "-rW", lib], check=True, capture_output=True, text=True).stdout
    relative = symbolic = 0
    for line in out.splitlines():
        m = re.match(r"^\s*[0-9a-f]+\s+[0-9a-f]+\s+(R_\w+)", line)
        if not m:
            continue
        if m.group(1).endswith("_RELATIVE"):
            relative += 1
        else:
            symbolic += 1
    return relative, symbolic


def main():
    lib, host, plain, runner, pairs = sys.argv[1:6]
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]",
                        subprocess.run(["readelf", "-dW", lib], check=True, capture_output=True,
                                       text=True).stdout)
    relative, symbolic = relocations(lib)
    # A file written moments ago (by the build) has dirty pages in the page
    # cache, which the host's mappings of it would count as its own.
    os.sync()
    dirty = subprocess.run([host, "dirty"], check=True, capture_output=True, text=True).stdout.splitlines()[-1]
    with_lib, without, ratio = subprocess.run([runner, pairs, host, plain], check=True, capture_output=True,
                                              text=True).stdout.split()
    print("library %s: needs %s" % (lib, ", ".join(needed)))
    print("load-time relocations: %d relative, %d symbolic" % (relative, symbolic))
    print(dirty)
    print("start-up, median of %s interleaved pairs: C host %s us, plain C program %s us: %.3fx (wanted <= 1.15)"
          % (pairs, with_lib, without, float(ratio)))


if __name__ == "__main__":
    main()
