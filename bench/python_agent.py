#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The Python module against the dict that its users would write instead:
an agent maps the leaves of an XML document (1000 leaves, the yes paths of
the catalogue, each leaf under a chain of its own) back to attribute ids.
The dict is built once from `cmdpaths find / --json`; the module answers
from path_index (built once as well), find_ids, find_path, and the raw
cmdpaths_find_path. Prints the best time of the repetitions for each and
its ratio to the dict's, end to end (parse + walk + lookups, with lxml and
with xml.etree) and for the lookups alone.

    python_agent.py LIBRARY TOOL [REPETITIONS]   (PYTHONPATH: the module)
"""
import importlib.util
import json
import os
import re
import subprocess
import sys
import timeit
import xml.etree.ElementTree as ElementTree

import cmdpaths

try:
    from lxml import etree as lxml_etree
except ImportError:
    lxml_etree = None

LEAVES = 1000
# What the agent may cost, as a multiple of the dict's time.
LIMITS = {"end to end": 1.5, "lookups": 3.0}


def agent_leaves():
    """The leaf walk of the agent example (examples/python/xml_agent.py)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "python", "xml_agent.py")
    found = importlib.util.spec_from_file_location("xml_agent", path)
    agent = importlib.util.module_from_spec(found)
    found.loader.exec_module(agent)
    return agent.leaves


def document(matches):
    """1000 leaves of the catalogue's yes paths whose words are XML names."""
    name = re.compile(r"^[A-Za-z_][A-Za-z0-9_.-]*$")
    paths = sorted({m["path"] for m in matches if m["kind"] == "yes"
                    and all(name.match(w) for w in m["path"].split("/")[1:])})
    chosen = [paths[i % len(paths)] for i in range(LEAVES)]
    body = "".join("".join(f"<{w}>" for w in p.split("/")[1:]) + f"{i}" +
                   "".join(f"</{w}>" for w in reversed(p.split("/")[1:])) for i, p in enumerate(chosen))
    return chosen, f"<data>{body}</data>".encode()


def best(fn, repetitions):
    """Seconds of one call of fn, the best of the repetitions."""
    number = max(1, int(0.05 / max(timeit.timeit(fn, number=1), 1e-7)))
    return min(timeit.repeat(fn, number=number, repeat=repetitions)) / number


def main():
    library, tool = sys.argv[1], sys.argv[2]
    repetitions = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    env = dict(os.environ, LD_LIBRARY_PATH=os.path.dirname(library))
    matches = json.loads(subprocess.run([tool, "--library", library, "find", "/", "--json"], check=True,
                                        capture_output=True, text=True, env=env).stdout)
    attrs = {}
    for m in matches:
        if m["kind"] == "yes":
            attrs.setdefault(m["path"], int(m["attr"], 16))
    paths, xml = document(matches)
    leaves = agent_leaves()
    cat = cmdpaths.Catalogue(library)

    lookups = {"dict": attrs.get}
    if hasattr(cat, "path_index"):
        lookups["module path_index"] = cat.path_index("yes").get
        lookups["module find_ids"] = lambda p: cat.find_ids(p, "yes")
    lookups["module find_path"] = lambda p: cat.find_path(p, "yes")
    ffi, lib = cmdpaths._ffi, cat._lib

    def raw(p):
        cursor, c, e = ffi.new("uint32_t *", 0), ffi.new("int32_t *"), ffi.new("int32_t *")
        found = []
        data = p.encode()
        while lib.cmdpaths_find_path(0, data, cursor, c, e) == 1:
            found.append(lib.comp_info_table_def[c[0]].entries[e[0]].attr)
        return found
    lookups["raw cffi cmdpaths_find_path"] = raw

    # Paths as the walk makes them: strings of their own, equal to the
    # dict's keys but not the same objects.
    asked = [p.encode().decode() for p in paths]

    def alone(get):
        def run():
            for p in asked:
                get(p)
        return run

    def end_to_end(parse, get):
        def run():
            for path, _ in leaves(parse(xml)):
                get(path)
        return run

    rows = []
    for what, get in lookups.items():
        rows.append(("lookups", "", what, best(alone(get), repetitions)))
    parsers = [("xml.etree", ElementTree.fromstring)]
    if lxml_etree is not None:
        parsers.insert(0, ("lxml", lxml_etree.fromstring))
    for parser, parse in parsers:
        for what, get in lookups.items():
            if what != "raw cffi cmdpaths_find_path":
                rows.append(("end to end", parser, what, best(end_to_end(parse, get), repetitions)))

    print(f"Python agent: {LEAVES} XML leaves to attribute ids, best of {repetitions}")
    base = {(r[0], r[1]): r[3] for r in rows if r[2] == "dict"}
    for measure, parser, what, t in rows:
        ratio = t / base[(measure, parser)]
        limit = "" if what == "dict" or "path_index" not in what else (
            f"  (at most {LIMITS[measure]}x: {'yes' if ratio <= LIMITS[measure] else 'NO'})")
        label = f"{measure}{', ' + parser if parser else ''}: {what}"
        print(f"  {label:<52} {t * 1e6:10.1f} us  {ratio:7.2f}x{limit}")


if __name__ == "__main__":
    main()
