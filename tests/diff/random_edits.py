#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes a small catalogue and variants of it, each with a few random edits,
for the diff oracle test (diff_oracle_test.cpp):

    random_edits.py SEED COUNT OUT_DIR

OUT_DIR/start/definitions holds the catalogue, OUT_DIR/edit_N/definitions
(N from 1 to COUNT) the variants, and OUT_DIR/edits.txt one line per
variant naming its edits; OUT_DIR/own_entry and OUT_DIR/shadow hold two
fixed edits (see main). The edits are what a catalogue's maintainers do
(move, swap, split and merge commands, move entries, change command ids,
paths, flags, type codes, lists and references, add shadowing commands,
rename or renumber components), some of them invisible to every host
(a list's order); each variant is checked here against the compiler's
rules, so that it builds. The output is a pure function of SEED and COUNT.
"""
import copy
import os
import random
import sys

WORDS = ["port", "link", "rate", "state", "speed", "mode", "name", "peer", "vlan", "mtu"]


def entry(number, typ=0x01, foreign=False, flags=(), cli=None, yes=None, no=None, ro=None, enum=None):
    return {"kind": "entry", "number": number, "foreign": foreign, "type": typ, "flags": list(flags),
            "cli": cli, "yes": yes, "no": no, "ro": ro, "enum": enum}


def start():
    """Two units: port_mgr at the shared number 3, where every entry found
    counts as exact, and link_agent at 5."""
    port = [
        {"cid": 0, "items": [
            entry(1, 0x11, flags=["key", "mark"], cli="/configure/interface@/port/speed/value",
                  yes="/configure/interface/__XML__MODE_if/port/speed/value",
                  no="/configure/interface/__XML__MODE_if/no/port/speed/value"),
            entry(2, 0x02, flags=["mark"], cli="/configure/interface@/port/duplex/mode",
                  enum=[(0, "auto"), (1, "half"), (2, "full")])]},
        {"cid": 0, "items": [entry(3, 0x01, flags=["mode"], cli="/configure@/port/profile@/name")]},
        {"cid": 4, "items": [
            entry(4, 0x01, cli="/configure@/port/group/name"),
            entry(1, 0x30, foreign=True, cli="/configure@/port/group/peer"),
            {"kind": "ref", "number": -7}]},
        {"cid": 6, "items": [
            entry(5, 0x30, cli="/@/show/port/status/__readonly__/TABLE_port/state",
                  ro="/__readonly__/TABLE_port/ROW_port/state"),
            entry(6, 0x30, cli="/@/show/port/status/__readonly__/TABLE_port/name")]},
        {"cid": 8, "items": [
            entry(6, 0x30, cli="/@/show/port/brief/__readonly__/TABLE_port/name"),
            entry(7, 0x30, flags=["key"], cli="/@/show/port/brief/__readonly__/TABLE_port/rate")]},
        {"cid": 10, "items": [{"kind": "ref", "number": -9}]},
    ]
    link = [
        {"cid": 1, "items": [
            entry(1, 0x01, flags=["key"], cli="/configure/interface@/link/transmit",
                  yes="/configure/interface/__XML__MODE_if/link/transmit"),
            entry(2, 0x02, cli="/configure/interface@/link/state", enum=[(1, "up"), (0, "down")])]},
        {"cid": 1, "items": [entry(1, 0x01, cli="/configure/interface@/link/receive")]},
        {"cid": 3, "items": [
            entry(3, 0x11, flags=["mark"], cli="/@/show/link/neighbors/count"),
            entry(2, 0x02, cli="/@/show/link/neighbors/state", enum=[(0, "down"), (1, "up"), (2, "test")]),
            entry(4, 0x30, flags=["mark"], cli="/@/show/link/neighbors/name",
                  ro="/__readonly__/TABLE_nbr/ROW_nbr/name")]},
        # Where cid 0 has an entry of its own, cmd_sr_add_attr never sees
        # the fallback that the other command ids get.
        {"cid": 0, "items": [entry(3, 0x11, cli="/@/show/link/summary/count")]},
        {"cid": 5, "items": [
            entry(2, 0x10, foreign=True, cli="/@/show/link/peer"),
            {"kind": "again", "number": 2},
            {"kind": "ref", "number": -3}]},
        {"cid": 7, "items": [entry(3, 0x11, cli="/@/clear/link/counters")]},
    ]
    return {"placeholder": "zero",
            "rows": [[1, "idle_agent", "empty"], [2, "gone_daemon", "absent"], [3, "port_mgr", "unit"],
                     [4, "spare_agent", "empty"], [5, "link_agent", "unit"]],
            "units": {"port_mgr": port, "link_agent": link}}


# ---- The compiler's rules that an edit could break ----------------------

def valid(cat):
    for commands in cat["units"].values():
        if not commands:
            return False
        entry_cids = set()
        counter = 1
        points = []        # (counter, cid) of every index record
        entries = []       # cid of every entry in table order
        blocks = []        # cid of every command with records, in order
        for cmd in commands:
            if not cmd["items"]:
                return False
            has_records = False
            has_entries = False
            named = set()
            for it in cmd["items"]:
                if it["kind"] == "entry":
                    if it["foreign"]:
                        named.add(it["number"])
                        points.append((counter, cmd["cid"]))
                        has_records = True
                    if it["foreign"] and it["type"] >= 0x80:
                        return False
                    entries.append(cmd["cid"])
                    entry_cids.add(cmd["cid"])
                    counter += 1
                    has_entries = True
                elif it["kind"] == "again":
                    if it["number"] not in named:
                        return False
                    points.append((counter, cmd["cid"]))
                    has_records = True
                else:
                    points.append((counter, cmd["cid"]))
                    has_records = True
            if has_records:
                blocks.append((cmd["cid"], has_entries))
        for at, cid in points:
            if any(c > cid for c in entries[:at - 1]) or any(c < cid for c in entries[at - 1:]):
                return False
        for cid, has_entries in blocks:
            if not has_entries and cid in entry_cids:
                return False
        seen = []
        for cid, _ in blocks:
            if cid in seen and seen[-1] != cid:
                return False
            seen.append(cid)
        if len(entries) == 0:
            return False
    return True


# ---- Edits --------------------------------------------------------------

def pick_unit(rng, cat):
    name = rng.choice(sorted(cat["units"]))
    return name, cat["units"][name]


def entries_of(commands):
    return [(c, i) for c in commands for i in c["items"] if i["kind"] == "entry"]


def new_path(rng, path):
    return path.rsplit("/", 1)[0] + "/" + rng.choice(WORDS) + str(rng.randrange(10))


def unit_numbers(cat):
    return {name: num for num, name, kind in cat["rows"]}


def edit(rng, cat):
    """Applies one random edit; returns its description."""
    name, cmds = pick_unit(rng, cat)
    # The moves of commands and entries first: most of them change which
    # entry a search or a record reaches.
    kind = rng.choice(rng.choice([
        ["swap-commands", "move-command", "change-cid", "split-command", "merge-commands", "shadow"],
        ["swap-entries", "move-entry", "remove-entry", "add-entry", "shadow"],
        ["path", "drop-path", "flag", "type", "enum-rename", "enum-add", "enum-remove", "enum-order"],
        ["ref", "add-ref", "again", "placeholder", "renumber", "rename", "add-component", "kind",
         "comment"]]))
    if kind == "swap-commands" and len(cmds) > 1:
        i = rng.randrange(len(cmds) - 1)
        cmds[i], cmds[i + 1] = cmds[i + 1], cmds[i]
    elif kind == "move-command":
        c = cmds.pop(rng.randrange(len(cmds)))
        cmds.insert(rng.randrange(len(cmds) + 1), c)
    elif kind == "change-cid":
        rng.choice(cmds)["cid"] = rng.choice([c["cid"] for c in cmds] + [rng.randrange(12)])
    elif kind == "split-command":
        c = rng.choice(cmds)
        if len(c["items"]) > 1:
            k = rng.randrange(1, len(c["items"]))
            cmds.insert(cmds.index(c) + 1, {"cid": c["cid"], "items": c["items"][k:]})
            del c["items"][k:]
    elif kind == "merge-commands" and len(cmds) > 1:
        i = rng.randrange(len(cmds) - 1)
        cmds[i]["items"] += cmds.pop(i + 1)["items"]
    elif kind == "swap-entries":
        c = rng.choice(cmds)
        if len(c["items"]) > 1:
            i = rng.randrange(len(c["items"]) - 1)
            c["items"][i], c["items"][i + 1] = c["items"][i + 1], c["items"][i]
    elif kind == "move-entry" and len(cmds) > 1:
        a, b = rng.sample(cmds, 2)
        if len(a["items"]) > 1:
            b["items"].insert(rng.randrange(len(b["items"]) + 1), a["items"].pop(rng.randrange(len(a["items"]))))
    elif kind == "remove-entry":
        c = rng.choice(cmds)
        if len(c["items"]) > 1:
            c["items"].pop(rng.randrange(len(c["items"])))
    elif kind == "shadow":
        # A new command that reuses an attribute of another one.
        _, e = rng.choice(entries_of(cmds))
        copy_e = dict(e, cli=new_path(rng, e["cli"]), flags=[], foreign=e["foreign"])
        cmds.insert(rng.randrange(len(cmds) + 1), {"cid": rng.choice([0, 2, 4, 9, 104]), "items": [copy_e]})
    elif kind == "add-entry":
        c = rng.choice(cmds)
        number = rng.choice([1, 2, 3, 8, 9])
        c["items"].insert(rng.randrange(len(c["items"]) + 1),
                          entry(number, 0x11, cli="/@/show/%s/%s" % (name, rng.choice(WORDS))))
    elif kind == "path":
        _, e = rng.choice(entries_of(cmds))
        k = rng.choice(["cli", "yes", "no", "ro"])
        base = e[k] or e["cli"].replace("@/", "/")
        e[k] = new_path(rng, base)
    elif kind == "drop-path":
        _, e = rng.choice(entries_of(cmds))
        e[rng.choice(["yes", "no", "ro"])] = None
    elif kind == "flag":
        _, e = rng.choice(entries_of(cmds))
        f = rng.choice(["key", "mark"])
        if f in e["flags"]:
            e["flags"].remove(f)
        else:
            e["flags"].append(f)
    elif kind == "type":
        _, e = rng.choice(entries_of(cmds))
        e["type"] = rng.choice([0x01, 0x11, 0x14, 0x30])
    elif kind.startswith("enum"):
        lists = [e for _, e in entries_of(cmds) if e["enum"]]
        if lists:
            e = rng.choice(lists)
            values = list(e["enum"])
            if kind == "enum-rename":
                i = rng.randrange(len(values))
                values[i] = (values[i][0], values[i][1] + "x")
            elif kind == "enum-add":
                value = max(v for v, _ in values) + 1
                values.append((value, "more%d" % value))
            elif kind == "enum-remove" and len(values) > 1:
                values.pop(rng.randrange(len(values)))
            else:
                rng.shuffle(values)
            e["enum"] = values
    elif kind == "ref":
        refs = [i for c in cmds for i in c["items"] if i["kind"] == "ref"]
        if refs:
            rng.choice(refs)["number"] -= 1
    elif kind == "add-ref":
        c = rng.choice(cmds)
        c["items"].insert(rng.randrange(len(c["items"]) + 1), {"kind": "ref", "number": -rng.randrange(2, 30)})
    elif kind == "again":
        c = rng.choice(cmds)
        named = [i["number"] for i in c["items"] if i["kind"] == "entry" and i["foreign"]]
        if named:
            c["items"].append({"kind": "again", "number": rng.choice(named)})
    elif kind == "placeholder":
        cat["placeholder"] = rng.choice(["nil", "none_yet", "zero"])
    elif kind == "renumber":
        rows = cat["rows"]
        i, j = rng.sample(range(len(rows)), 2)
        rows[i][1:], rows[j][1:] = rows[j][1:], rows[i][1:]
    elif kind == "rename":
        rows = [r for r in cat["rows"] if r[2] != "unit"]
        rng.choice(rows)[1] += "_x"
    elif kind == "add-component":
        rows = cat["rows"]
        rows.append([len(rows) + 1, "extra_%d" % len(rows), rng.choice(["empty", "absent", "empty-bare"])])
    elif kind == "kind":
        rows = [r for r in cat["rows"] if r[2] != "unit"]
        r = rng.choice(rows)
        r[2] = rng.choice([k for k in ["empty", "absent", "empty-bare"] if k != r[2]])
    else:
        cat["comment"] = cat.get("comment", 0) + 1
    if kind in ("placeholder", "renumber", "rename", "add-component", "kind", "comment"):
        name = "registry"
    return "%s(%s)" % (kind, name)


# ---- Output -------------------------------------------------------------

def unit_text(name, commands):
    lines = ["unit: " + name, "commands:"]
    seen = set()  # (cid, number, foreign) of the entries so far
    for c in commands:
        lines += ["  - cid: %d" % c["cid"], "    entries:"]
        for it in c["items"]:
            if it["kind"] != "entry":
                lines.append("      - %s: %d" % (it["kind"], it["number"]))
                continue
            parts = ["%s: %d" % ("foreign" if it["foreign"] else "attr", it["number"]), "type: 0x%02x" % it["type"]]
            if it["flags"]:
                parts.append("flags: [%s]" % ", ".join(it["flags"]))
            for k in ["cli", "yes", "no", "ro"]:
                if it[k]:
                    parts.append("%s: %s" % (k, it[k]))
            if it["enum"]:
                parts.append("enum: {%s}" % ", ".join("%d: %s" % v for v in it["enum"]))
            # An entry that an earlier one of its command id shadows, on purpose.
            key = (c["cid"], it["number"], it["foreign"])
            if key in seen:
                parts.append("allow: [unreachable]")
            seen.add(key)
            lines.append("      - {%s}" % ", ".join(parts))
    return "\n".join(lines) + "\n"


def write_files(folder, files):
    """Writes each file of `files` (name -> text) into folder, leaving a file
    whose text is the same untouched (and its time with it)."""
    os.makedirs(folder, exist_ok=True)
    for n, t in files.items():
        path = os.path.join(folder, n)
        if os.path.exists(path):
            with open(path) as f:
                if f.read() == t:
                    continue
        with open(path, "w") as f:
            f.write(t)


def write(cat, folder):
    os.makedirs(folder, exist_ok=True)
    files = {"registry.yaml": "# comment %d\nplaceholder: %s\ncomponents:\n%s" % (
        cat.get("comment", 0), cat["placeholder"],
        "".join("  - [%d, %s, %s]\n" % tuple(r) for r in cat["rows"]))}
    for name, commands in cat["units"].items():
        files[name + ".yaml"] = unit_text(name, commands)
    write_files(folder, files)
    for n in os.listdir(folder):
        if n.endswith(".yaml") and n not in files:
            os.remove(os.path.join(folder, n))


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    seed, count, out = int(argv[0]), int(argv[1]), argv[2]
    rng = random.Random(seed)
    base = start()
    assert valid(base)
    write(base, os.path.join(out, "start", "definitions"))
    # Two edits of the unit that does not count every entry found as exact:
    # a command id that gets an entry of its own where its search fell back
    # on another command's (compatible), and a command placed in front of
    # the first entry of an attribute that cid 0 has too, which moves the
    # fallback of every other command id (breaking) but no record.
    own, shadow = copy.deepcopy(base), copy.deepcopy(base)
    own["units"]["link_agent"].append({"cid": 9, "items": [entry(3, 0x11, cli="/@/show/link/extra/count")]})
    shadow["units"]["link_agent"].insert(2, {"cid": 2, "items": [entry(3, 0x11, cli="/@/show/link/other/count")]})
    for name, cat in [("own_entry", own), ("shadow", shadow)]:
        assert valid(cat)
        write(cat, os.path.join(out, name, "definitions"))
    lines = []
    for n in range(1, count + 1):
        while True:
            cat = copy.deepcopy(base)
            done = [edit(rng, cat) for _ in range(rng.randrange(1, 4))]
            if valid(cat):
                break
        write(cat, os.path.join(out, "edit_%d" % n, "definitions"))
        lines.append("edit_%d %s\n" % (n, " ".join(done)))
    with open(os.path.join(out, "edits.txt"), "w") as f:
        f.writelines(lines)


if __name__ == "__main__":
    main(sys.argv[1:])
