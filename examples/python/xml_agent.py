#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Names the attribute of every leaf of an XML document: a configuration
(yes paths) or a show command's structured output (readonly paths), under
one wrapper element such as NETCONF's <data>.

    xml_agent.py DOCUMENT [LIBRARY]

Prints one line a leaf: its attribute ids, its text and its path."""
import sys

try:
    from lxml import etree  # faster, where python3-lxml is installed
except ImportError:
    import xml.etree.ElementTree as etree

import cmdpaths


def leaves(element, path=""):
    """(path, text) of every leaf below `element`, whose own tag is not
    part of the paths; namespaces are left out, comments skipped."""
    for child in element:
        if not isinstance(child.tag, str):
            continue
        child_path = path + "/" + child.tag.rpartition("}")[2]
        if len(child):
            yield from leaves(child, child_path)
        else:
            yield child_path, child.text


def main(document, library=None):
    with cmdpaths.Catalogue(library) as cat:
        # Built once: from then on a leaf costs what a dict lookup costs.
        configured = cat.path_index("yes")
        shown = cat.path_index("readonly")
        for path, text in leaves(etree.parse(document).getroot()):
            ids = configured.get(path) or shown.get(path)
            if not ids:
                print(f"{path}: no attribute has this path", file=sys.stderr)
                continue
            attrs = ",".join(sorted({f"0x{i.attr:08x}" for i in ids}))
            print(attrs, text or "", path)


if __name__ == "__main__":
    main(*sys.argv[1:3])
