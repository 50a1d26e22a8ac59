# SPDX-License-Identifier: Apache-2.0
"""The Python module against the cmdpaths tool's JSON over the bundled
catalogue, and its errors, output and threads.

CMDPATHS_LIBRARY names the built libcmdpaths.so.0, CMDPATHS_TOOL the
cmdpaths program that reads the same library."""
import collections
import json
import os
import subprocess
import sys
import threading

import pytest

import cmdpaths

LIBRARY = os.environ["CMDPATHS_LIBRARY"]
TOOL = os.environ["CMDPATHS_TOOL"]
KIND_OF_TOOL = {"cli": "cli", "yes": "yes", "no": "no", "ro": "readonly"}


def tool(*args, status=0):
    env = dict(os.environ, LD_LIBRARY_PATH=os.path.dirname(LIBRARY))
    r = subprocess.run([TOOL, *args], capture_output=True, text=True, env=env)
    assert r.returncode == status, r.stderr
    return r


def tool_json(*args):
    return json.loads(tool(*args, "--json").stdout)


@pytest.fixture(scope="module")
def cat():
    return cmdpaths.Catalogue(LIBRARY)


@pytest.fixture(scope="module")
def every_path():
    """Every path of the catalogue as the tool lists it: every path holds a '/'."""
    return tool_json("find", "/")


def test_components_are_the_tools(cat):
    want = [{k: c[k] for k in ("number", "name", "kind", "entries")} for c in tool_json("components")]
    got = [{"number": c.number, "name": c.name, "kind": c.kind, "entries": c.entries} for c in cat.components()]
    assert got == want
    assert cat.component("shared_modes").number == 3


def test_entries_have_the_tools_paths(cat, every_path):
    want = collections.defaultdict(dict)
    for m in every_path:
        want[(m["component"], abs(m["entry"]))][KIND_OF_TOOL[m["kind"]]] = m["path"]
    got = {}
    for c in cat.components():
        for e in cat.entries(c.number):
            assert e.entry_num in (e.position + 1, -(e.position + 1))
            got[(c.number, e.position + 1)] = {k: getattr(e, k) for k in KIND_OF_TOOL.values() if getattr(e, k)}
    assert got == dict(want)


def test_find_path_gives_the_entries_of_each_path(cat, every_path):
    want = collections.defaultdict(list)
    for m in every_path:
        want[(KIND_OF_TOOL[m["kind"]], m["path"])].append((m["component"], abs(m["entry"]) - 1))
    for (kind, path), entries in want.items():
        got = [(e.component, e.position) for e in cat.find_path(path, kind=kind)]
        assert got == entries, (kind, path)
        assert [getattr(e, kind) for e in cat.find_path(path, kind)] == [path] * len(entries)
    some = next(iter(want))
    assert cat.find_path(some[1] + "x", some[0]) == []
    assert cat.find_path(some[1], cmdpaths.KINDS[some[0]]) != []


def test_find_path_is_the_tools_exact_find(cat, every_path):
    for m in every_path[::40]:
        want = [(t["component"], t["entry"], t["kind"]) for t in tool_json("find", "--exact", m["path"])]
        got = sorted(((e.component, e.entry_num, k) for k in ("cli", "yes", "no", "ro")
                      for e in cat.find_path(m["path"], k)), key=lambda t: (t[0], abs(t[1]), "cli yes no ro".index(t[2])))
        assert got == want, m["path"]


def test_lookup_is_the_tools_path(cat, every_path):
    asked = 0
    for m in every_path[::25]:
        attr = int(m["attr"], 16)
        # Another command id finds the attribute's first entry, whose cli
        # path every entry has.
        for cid, kind in ((m["cid"], m["kind"]), (m["cid"] + 1000, "cli")):
            comp = ["--comp", str(m["component"])] if (attr >> 16) & 0xFF == 0xFF else []
            want = tool_json("path", str(cid), m["attr"], "--kind", kind, *comp)
            e = cat.lookup(attr=attr, cid=cid, comp=m["component"])
            assert getattr(e, KIND_OF_TOOL[kind]) == want["path"]
            assert e.exact == want["exact"]
            assert e.key == want["key"]
            assert e.type_code == attr >> 24
            asked += 1
    assert asked > 20


def test_enum_names_are_the_tools(cat, every_path):
    lists = [m for m in every_path if m["kind"] == "cli" and int(m["attr"], 16) >> 24 == 2]
    assert lists
    for m in lists[:12]:
        attr = int(m["attr"], 16)
        items = cat.enum_items(attr, m["cid"], comp=m["component"])
        assert items
        for value, name in items:
            comp = ["--comp", str(m["component"])] if (attr >> 16) & 0xFF == 0xFF else []
            assert tool("enum", str(m["cid"]), m["attr"], str(value), *comp).stdout == name + "\n"
            assert cat.enum_name(attr, value, m["cid"], m["component"]) == items[[v for v, _ in items].index(value)][1]
            assert cat.enum_value(attr, name, cid=m["cid"], comp=m["component"]) == value
        missing = max(v for v, _ in items) + 1
        with pytest.raises(LookupError, match=r"^unknown enum:<%d>$" % missing):
            cat.enum_name(attr, missing, cid=m["cid"], comp=m["component"])
        with pytest.raises(LookupError):
            cat.enum_value(attr, "no such name", cid=m["cid"], comp=m["component"])


def test_failed_lookups_raise_the_librarys_texts(cat, every_path, capfd):
    m = next(m for m in every_path if m["kind"] == "cli" and int(m["attr"], 16) >> 24 != 2)
    attr = int(m["attr"], 16)
    with pytest.raises(LookupError, match="^path-not-found$"):
        cat.lookup(attr ^ 0x7FFF, 0, m["component"])
    with pytest.raises(LookupError, match=r"^\(null:no-enum-table\)$"):
        cat.enum_name(attr, 1, cid=m["cid"], comp=m["component"])
    empty = next(c for c in cat.components() if c.kind == "empty" and c.number < 255)
    with pytest.raises(LookupError, match="^component does not support xml$"):
        cat.lookup((empty.number << 16) | 1)
    # The library printed its messages; none reached the program's output.
    assert capfd.readouterr().out == ""


def test_messages_reach_stdout_when_asked_for(capfd):
    loud = cmdpaths.Catalogue(LIBRARY, messages=True)
    empty = next(c for c in loud.components() if c.kind == "empty" and c.number < 255)
    with pytest.raises(LookupError):
        loud.lookup((empty.number << 16) | 1)
    assert capfd.readouterr().out == "cmd_path_get: invalid attribute index 1 component %d\n" % empty.number


@pytest.mark.parametrize("call, error", [
    (lambda c: c.lookup("0x1"), TypeError),
    (lambda c: c.lookup(True), TypeError),
    (lambda c: c.lookup(1.0), TypeError),
    (lambda c: c.lookup(-1), ValueError),
    (lambda c: c.lookup(1 << 32), ValueError),
    (lambda c: c.lookup(0x01020001, cid=1 << 31), ValueError),
    (lambda c: c.lookup(0x01FF0001), ValueError),            # 0xFF ids need comp
    (lambda c: c.find_path("/a\0b"), ValueError),
    (lambda c: c.find_path(b"/a", kind="sideways"), ValueError),
    (lambda c: c.find_path("/a", kind=4), ValueError),
    (lambda c: c.find_path(None), TypeError),
    (lambda c: c.component("lacp\0mgr"), ValueError),
    (lambda c: c.component("no_such_component"), LookupError),
    (lambda c: c.component(0), LookupError),
    (lambda c: c.component(100000), LookupError),
    (lambda c: c.entry(3, 100000), LookupError),
    (lambda c: c.enum_value(0x02020001, "a\0b"), ValueError),
    (lambda c: c.records().add(0x01020001, -5), ValueError),
    (lambda c: c.records().add(0x01020001, 1, user_data=[1]), ValueError),
])
def test_bad_arguments_raise(cat, call, error):
    with pytest.raises(error):
        call(cat)


def test_records_hold_the_commands_paths(cat, every_path):
    m = next(m for m in every_path if m["kind"] == "cli" and m["entry"] > 0)
    head = cat.entry(m["component"], m["entry"] - 1)
    while not head.is_head:
        head = cat.entry(m["component"], head.position - 1)
    command = [head]
    while head.position + len(command) < cat.component(m["component"]).entries:
        e = cat.entry(m["component"], head.position + len(command))
        if e.is_head:
            break
        command.append(e)
    with cat.records() as rec:
        for i, e in enumerate(command):
            rec.add(e.attr, 100 + i, user_data=(7, 8), comp=e.component)
        (record,) = list(rec)
        assert record.head_attr == head.attr and record.attr_count == len(command)
        assert record.user_data == (7, 8)
        assert [s.path for s in record.slots] == [e.cli for e in command]
        assert [s.value for s in record.slots if s.attr] == [100 + i for i in range(len(command))]
    assert list(rec) == []
    rec.close()


def test_threads_get_the_answers_of_one_thread(cat, every_path):
    asked = [(int(m["attr"], 16), m["cid"], m["component"], m["path"], m["kind"]) for m in every_path[::30]]

    def answers():
        out = []
        for attr, cid, comp, path, kind in asked:
            out.append(cat.lookup(attr, cid, comp))
            out.append(tuple(cat.find_path(path, kind)))
        return out

    want = answers()
    got = [None] * 6

    def run(i):
        got[i] = answers()

    threads = [threading.Thread(target=run, args=(i,)) for i in range(6)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert got == [want] * 6


def test_messages_of_the_last_call(cat, every_path):
    fresh = cmdpaths.Catalogue(LIBRARY)
    assert fresh.last_output == ""
    empty = next(c for c in fresh if c.kind == "empty" and c.number < 255)
    with pytest.raises(LookupError):
        fresh.lookup((empty.number << 16) | 1)
    assert fresh.last_output == "cmd_path_get: invalid attribute index 1 component %d\n" % empty.number
    m = next(m for m in every_path if m["kind"] == "cli" and int(m["attr"], 16) >> 24 != 2
             and (int(m["attr"], 16) >> 16) & 0xFF != 0xFF)
    attr = int(m["attr"], 16)
    with pytest.raises(LookupError, match=r"^\(null:no-enum-table\)$"):
        fresh.enum_name(attr, 1, m["cid"])
    assert fresh.last_output == "enum_get failed: comp %d cid %d attr %d val 1\n" % (
        m["component"] - 1, m["cid"], attr - (1 << 32 if attr >= 1 << 31 else 0))
    fresh.lookup(attr, m["cid"])
    assert fresh.last_output == ""
    # Each thread has its own.
    seen = []
    t = threading.Thread(target=lambda: seen.append(fresh.last_output))
    with pytest.raises(LookupError):
        fresh.lookup((empty.number << 16) | 1)
    t.start()
    t.join()
    assert seen == [""] and fresh.last_output != ""


def test_opening_what_is_no_catalogue_raises_oserror(tmp_path):
    with pytest.raises(OSError, match="libc.so.6 is not a libcmdpaths library"):
        cmdpaths.Catalogue("libc.so.6")
    with pytest.raises(OSError):
        cmdpaths.Catalogue(tmp_path / "missing.so")


def test_a_later_catalogue_gets_the_library_it_asked_for(tmp_path):
    # The installed library, as the loader would find it, is another copy
    # of the same SONAME than the one opened first by its path.
    (tmp_path / "lib").mkdir()
    installed = tmp_path / "lib" / "libcmdpaths.so.0"
    installed.write_bytes(open(LIBRARY, "rb").read())
    script = (
        "import cmdpaths, sys\n"
        "first = cmdpaths.Catalogue(sys.argv[1])\n"
        "second = cmdpaths.Catalogue()\n"
        "addr = lambda c: int(cmdpaths._ffi.cast('uintptr_t', cmdpaths._ffi.addressof(c._lib, 'comp_info_table_def')))\n"
        "print(second.library, addr(first) != addr(second), len(first) == len(second))\n")
    env = dict(os.environ, LD_LIBRARY_PATH=str(installed.parent))
    r = subprocess.run([sys.executable, "-c", script, LIBRARY], capture_output=True, text=True, env=env)
    assert r.returncode == 0, r.stderr
    assert r.stdout == f"{installed} True True\n"


def test_entries_refuses_at_the_call(cat):
    with pytest.raises(LookupError, match="component 999"):
        cat.entries(999)
    assert next(cat.entries(3)).position == 0


def test_a_catalogue_is_a_collection_of_its_components(cat):
    components = cat.components()
    assert len(cat) == len(components) and list(cat) == components
    lacp = next(c for c in components if c.kind == "populated")
    assert lacp.name in cat and lacp.number in cat and cat[lacp.name] == cat[lacp.number] == lacp
    assert "no_such_component" not in cat and 0 not in cat and True not in cat
    with pytest.raises(KeyError):
        cat["no_such_component"]
    assert LIBRARY in repr(cat) and f"{len(cat)} components" in repr(cat)
    e = cat.entry(lacp.number, 0)
    assert f"attr=0x{e.attr:08x}" in repr(e) and repr(e.cli) in repr(e)
    assert repr(cat.find_ids(e.cli, "cli")[0]) == (
        f"Ids(component={lacp.number}, position=0, cid={e.cid}, attr=0x{e.attr:08x})")


def test_close_and_the_context_manager():
    with cmdpaths.Catalogue(LIBRARY) as c:
        rec = c.records()
        assert repr(rec).endswith(", 0 records>")
        e = c.entry(next(x for x in c if x.kind == "populated").number, 0)
        rec.add(e.attr, 1, comp=e.component)
        assert len(rec) == 1 and repr(rec).endswith(", 1 records>")
        rec.close()
    assert "closed" in repr(c)
    with pytest.raises(ValueError, match="closed"):
        c.lookup(e.attr, comp=e.component)
    c.close()  # again: nothing to do


def test_find_ids_are_find_paths_entries(cat, every_path):
    for kind in ("cli", "yes", "no", "ro"):
        paths = {m["path"] for m in every_path if m["kind"] == kind}
        index = cat.path_index(kind)
        assert set(index) == paths
        for path in paths:
            want = [(e.component, e.position, e.cid, e.attr) for e in cat.find_path(path, kind)]
            assert list(cat.find_ids(path, kind)) == want == [tuple(i) for i in index[path]], (kind, path)
    assert cat.find_ids("/no/such/path", "yes") == () and cat.find_ids(b"/no/such", 0) == ()
    assert cat.path_index("ro") is cat.path_index(2)
    with pytest.raises(TypeError):
        cat.path_index("cli")["/x"] = ()  # read-only
    with pytest.raises(ValueError):
        cat.find_ids("/a", "sideways")


def test_enumeration_calls_take_the_older_order_too(cat, every_path):
    m = next(m for m in every_path if m["kind"] == "cli" and int(m["attr"], 16) >> 24 == 2)
    attr, cid, comp = int(m["attr"], 16), m["cid"], m["component"]
    value, name = cat.enum_items(attr, cid, comp)[0]
    with pytest.warns(DeprecationWarning):
        assert cat.enum_name(comp, attr, value, cid) == name
    with pytest.warns(DeprecationWarning):
        assert cat.enum_value(cat.component(comp).name, attr, name, cid=cid) == value
    with pytest.warns(DeprecationWarning):
        assert cat.enum_items(None if (attr >> 16) & 0xFF != 0xFF else comp, attr, cid)[0] == (value, name)
    # The old keywords, in any order.
    assert cat.enum_name(comp=comp, attr=attr, value=value, cid=cid) == name
    with pytest.raises(TypeError, match="multiple values"):
        cat.enum_name(attr, value, attr=attr)
    with pytest.raises(TypeError, match="missing"):
        cat.enum_value(attr)


def test_version_is_the_distributions():
    import importlib.metadata
    assert cmdpaths.__version__ == importlib.metadata.version("cmdpaths")
    assert tool("--version").stdout.split()[1] == cmdpaths.__version__


SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
AGENT = os.path.join(SOURCE, "examples", "python", "xml_agent.py")


def test_the_agent_example_names_every_leaf(tmp_path, every_path):
    import re
    from xml.sax.saxutils import escape
    name = re.compile(r"^[A-Za-z_][A-Za-z0-9_.-]*$")
    usable = [m for m in every_path if m["kind"] in ("yes", "ro")
              and all(name.match(p) for p in m["path"].split("/")[1:])]
    # A chain of elements a leaf, under a wrapper, with a comment and a
    # namespace beside.
    leaves = usable[::7][:40]
    assert len(leaves) > 20
    body = "".join("".join(f"<{p}>" for p in m["path"].split("/")[1:]) + escape(f"v{i}") +
                   "".join(f"</{p}>" for p in reversed(m["path"].split("/")[1:])) for i, m in enumerate(leaves))
    document = tmp_path / "reply.xml"
    document.write_text(f'<data xmlns="urn:example:data"><!-- a comment -->{body}</data>')
    attrs = collections.defaultdict(set)
    kind_of = {}
    for m in every_path:
        if m["kind"] in ("yes", "ro"):
            attrs[(m["kind"], m["path"])].add(m["attr"])
    for m in leaves:
        kind_of[m["path"]] = "yes" if ("yes", m["path"]) in attrs else "ro"
    want = "".join(f"{','.join(sorted(attrs[(kind_of[m['path']], m['path'])]))} v{i} {m['path']}\n"
                   for i, m in enumerate(leaves))
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    r = subprocess.run([sys.executable, AGENT, str(document), LIBRARY], capture_output=True, text=True, env=env)
    assert (r.returncode, r.stderr) == (0, "")
    assert r.stdout == want
    # docs/python.md shows the script as it is.
    with open(os.path.join(SOURCE, "docs", "python.md")) as f:
        assert open(AGENT).read() in f.read()
