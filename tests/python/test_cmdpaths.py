# SPDX-License-Identifier: Apache-2.0
"""The Python module against the cmdpaths tool's JSON over the bundled
catalogue, and its errors, output and threads.

CMDPATHS_LIBRARY names the built libcmdpaths.so.0, CMDPATHS_TOOL the
cmdpaths program that reads the same library."""
import collections
import json
import os
import subprocess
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
        items = cat.enum_items(m["component"], attr, m["cid"])
        assert items
        for value, name in items:
            comp = ["--comp", str(m["component"])] if (attr >> 16) & 0xFF == 0xFF else []
            assert tool("enum", str(m["cid"]), m["attr"], str(value), *comp).stdout == name + "\n"
            assert cat.enum_name(m["component"], attr, value, cid=m["cid"]) == items[[v for v, _ in items].index(value)][1]
            assert cat.enum_value(m["component"], attr, name, cid=m["cid"]) == value
        missing = max(v for v, _ in items) + 1
        with pytest.raises(LookupError, match=r"^unknown enum:<%d>$" % missing):
            cat.enum_name(m["component"], attr, missing, cid=m["cid"])
        with pytest.raises(LookupError):
            cat.enum_value(m["component"], attr, "no such name", cid=m["cid"])


def test_failed_lookups_raise_the_librarys_texts(cat, every_path, capfd):
    m = next(m for m in every_path if m["kind"] == "cli" and int(m["attr"], 16) >> 24 != 2)
    attr = int(m["attr"], 16)
    with pytest.raises(LookupError, match="^path-not-found$"):
        cat.lookup(attr ^ 0x7FFF, 0, m["component"])
    with pytest.raises(LookupError, match=r"^\(null:no-enum-table\)$"):
        cat.enum_name(m["component"], attr, 1, cid=m["cid"])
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
    (lambda c: c.enum_value(None, 0x02020001, "a\0b"), ValueError),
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
