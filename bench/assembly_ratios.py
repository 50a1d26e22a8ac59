#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Prints the figures of cmdpaths_assembly_bench (its JSON output): per path,
over all paths, over the paths of each kind and over every entry's cli path,
the best time of release 0.2.0's assembly, of the current one with and
without the catalogue's aid, and of a memcpy of the same bytes, at each
scale; the current assembly's ratio to 0.2.0's and to the memcpy floor;
and the bytes of the aid in the library.

    assembly_ratios.py BENCH_JSON AIDED_X1_LIBRARY
"""
import json
import sys

from ratios import symbols


def best_per_path(path):
    best = {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        name = b.get("run_name", b["name"])
        ns = b["per_path_ns"] * 1e9  # the counter is in seconds
        best[name] = min(best.get(name, ns), ns)
    return best


def main():
    best = best_per_path(sys.argv[1])
    print("%-12s %-6s %9s %9s %9s %9s %11s %11s" % ("calls", "scale", "0.2.0", "aided", "unaided", "memcpy",
                                                    "aided/0.2.0", "aided/memcpy"))
    for calls in ("EveryPath", "KindCli", "KindYes", "KindNo", "KindReadonly", "EveryEntry"):
        for scale in ("1", "8"):
            t = {b: best.get("%s/%s:%s" % (calls, b, scale)) for b in ("release", "aided", "unaided")}
            floor = best.get("%s/memcpy:x%s" % (calls, scale)) or best.get("%s/memcpy:%s" % (calls, scale))
            if t["aided"] is None:
                continue
            release = "%9.2f" % t["release"] if t["release"] else "%9s" % "-"
            ratio = "%10.2fx" % (t["aided"] / t["release"]) if t["release"] else "%11s" % "-"
            wanted = "  (wanted <= 0.5x)" if calls == "EveryEntry" else ""
            print("%-12s x%-5s %s %9.2f %9.2f %9.2f %s %10.2fx%s" % (calls, scale, release, t["aided"], t["unaided"],
                                                                     floor, ratio, t["aided"] / floor, wanted))
    print("(ns a path, best of the repetitions; EveryPath: cmd_path_complete over every path of every kind,"
          " Kind*: over every path of that kind, EveryEntry: cmd_path_get_from_entry over every entry,"
          " the calls whose time is to be at most half of 0.2.0's)")
    sizes = symbols(sys.argv[2])
    entries = sum(size // 68 - 1 for name, size in sizes.items() if name.endswith("::entries"))
    aid = sizes.get("cmdpaths_piece_units", 0) + sizes.get("cmdpaths_piece_lengths", 0)
    print("assembly aid: %d bytes, %.2f per entry" % (aid, aid / entries))


if __name__ == "__main__":
    main()
