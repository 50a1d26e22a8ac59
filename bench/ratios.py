#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Prints the figures of scripts/bench: the best time of every benchmark of
cmdpaths_index_bench (its JSON output), index against scan, the ratios that
the index is held to, and the read-only bytes per entry of the 1x catalogue
without and with its index.

    ratios.py BENCH_JSON X1_INDEX_LIBRARY X1_SCAN_LIBRARY
"""
import json
import re
import subprocess
import sys


def best_times(path):
    best = {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        name = b["run_name"] if "run_name" in b else b["name"]
        t = b["cpu_time"] * {"ns": 1, "us": 1e3, "ms": 1e6}[b["time_unit"]]
        if name not in best or t < best[name][0]:
            best[name] = (t, b)
    return best


def symbols(lib):
    """name -> size of the defined data symbols of a library (demangled)."""
    out = subprocess.run(["nm", "-S", "-C", "--defined-only", lib], check=True,
                         capture_output=True, text=True).stdout
    sizes = {}
    for line in out.splitlines():
        m = re.match(r"^[0-9a-f]+ ([0-9a-f]+) [rRdD] (.+)$", line)
        if m:
            sizes[m.group(2)] = sizes.get(m.group(2), 0) + int(m.group(1), 16)
    return sizes


def readonly_bytes(lib):
    out = subprocess.run(["size", "-A", lib], check=True, capture_output=True, text=True).stdout
    total = 0
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 2 and parts[0] in (".rodata", ".data.rel.ro"):
            total += int(parts[1])
    return total


def main():
    best = best_times(sys.argv[1])
    index_lib, scan_lib = sys.argv[2], sys.argv[3]

    def t(name):
        return best[name][0]

    print("%-22s %12s %12s %9s" % ("benchmark (best, ns)", "index", "scan", "speed-up"))
    # In the order the program registers them, whatever order they ran in.
    pairs = sorted({n.rsplit("/", 1)[0] for n in best},
                   key=lambda n: best[n + "/index"][1].get("family_index", 0))
    for p in pairs:
        i, s = t(p + "/index"), t(p + "/scan")
        print("%-22s %12.1f %12.1f %8.1fx" % (p, i, s, s / i))

    names = best["NameLookupAll/index"][1].get("names", 385)
    sizes = symbols(index_lib)
    entries = sum(v // 68 - 1 for k, v in sizes.items() if k.endswith("::entries"))
    index = sum(sizes.get(k, 0) for k in ("cmdpaths_search_units", "cmdpaths_search_words"))
    name_index = sizes.get("cmdpaths_name_index", 0)
    ro_before, ro_after = readonly_bytes(scan_lib), readonly_bytes(index_lib)
    paths = best["FindPathHit/index"][1].get("paths", 1)
    path_index = sum(sizes.get(k, 0) for k in ("cmdpaths_path_index", "cmdpaths_path_words"))

    rows = [
        ("miss, scan / index", t("PathGetMiss/scan") / t("PathGetMiss/index"), ">= 50"),
        ("hit, scan / index", t("PathGetHit/scan") / t("PathGetHit/index"), ">= 5"),
        ("hit / bare assembly", t("PathGetHit/index") / t("Assembly/index"), "<= 1.3"),
        ("hit at 8x / at 1x", t("GrowthHit_x8/index") / t("GrowthHit_x1/index"), "<= 1.5"),
        ("miss at 8x / at 1x", t("GrowthMiss_x8/index") / t("GrowthMiss_x1/index"), "<= 1.5"),
        ("name lookup, scan / index", t("NameLookupAll/scan") / t("NameLookupAll/index"), ">= 10"),
        ("record fill, scan / index", t("RecordFill/scan") / t("RecordFill/index"), ">= 5"),
        ("index bytes per entry", (index + name_index) / entries, "<= 8"),
        ("find hit / its assembly", t("FindPathHit/index") / t("Assembly/index"), "<= 1.5"),
        ("find miss, ns", t("FindPathMiss/index"), "<= 100"),
        ("find hit at 8x / at 1x", t("GrowthFindHit_x8/index") / t("GrowthFindHit_x1/index"), "<= 1.2"),
        ("find miss at 8x / at 1x", t("GrowthFindMiss_x8/index") / t("GrowthFindMiss_x1/index"), "<= 1.2"),
        ("path index bytes per path", path_index / paths, "<= 6"),
    ]
    print()
    print("%-28s %10s %8s" % ("target", "measured", "wanted"))
    for what, value, wanted in rows:
        print("%-28s %10.2f %8s" % (what, value, wanted))
    print()
    print("entries %d; search index %d bytes (%.2f per entry), name index %d bytes (%d names)"
          % (entries, index, index / entries, name_index, names))
    print("read-only data of the library: %d bytes without the index (%.1f per entry), "
          "%d with it (%.1f per entry)" % (ro_before, ro_before / entries, ro_after, ro_after / entries))
    print("paths %d; path index %d bytes (%.2f per path)" % (paths, path_index, path_index / paths))
    print("name lookup: %.1f ns a name with the index, %.1f ns scanning"
          % (t("NameLookupAll/index") / names, t("NameLookupAll/scan") / names))


if __name__ == "__main__":
    main()
