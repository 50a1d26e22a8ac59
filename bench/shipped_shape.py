#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes a catalogue of the shipped shape in the definitions language.

    shipped_shape.py [--scale K] OUT_DIR

OUT_DIR receives registry.yaml and one <unit>.yaml per populated unit. The
figures are those of the shipped catalogue: 384 components (71 absent, 256
empty with the "dummy" placeholders, 9 bare, 48 populated, the shared unit
at number 3 and some populated units above 254); 4543 entries, 1 to 1121
per unit; 845 commands of 1 to 104 entries, 379 of them single-entry; a cli
path in every entry, 2717 yes paths, 156 no paths, 1755 readonly paths.
--scale K repeats every unit's commands K times (new command ids and
attribute numbers), so every table grows K-fold and the largest holds
1121 K entries. The output is a pure function of the arguments.
"""
import argparse
import os
import random
import sys

COMPONENTS = 384
ABSENT, EMPTY_DUMMY, EMPTY_BARE, POPULATED = 71, 256, 9, 48
ENTRIES, COMMANDS, SINGLES, LARGEST_COMMAND = 4543, 845, 379, 104
LARGEST_TABLE = 1121
YES, NO, RO = 2717, 156, 1755
RO_WITH_YES = 1643
SHARED = 3
POPULATED_ABOVE_254 = 8

PREFIXES = ["acl", "aaa", "bfd", "bgp", "ptp", "dhcp", "dot1x", "babel", "fcoe", "pcep", "igmp",
            "isis", "lacp", "lldp", "mpls", "nat", "ntp", "ospf", "pim", "qos", "rip", "snmp",
            "stp", "radius", "l2tp", "mld", "vrrp", "mrp"]
SUFFIXES = ["_mgr", "_agent", "_daemon", "_svc", "_relay", "_proxy", "_ctrl", "_sync", "_db",
            "_cfg", "_stats", "_util", "_engine", "_mon"]


def component_names():
    names = [p + s for s in SUFFIXES for p in PREFIXES]
    random.Random(3).shuffle(names)
    return names[:COMPONENTS]


def registry_kinds(rng):
    """Number -> kind: the shared unit at 3, populated units spread over the
    numbers with some above 254, the rest absent, empty or bare."""
    high = rng.sample(range(255, COMPONENTS + 1), POPULATED_ABOVE_254)
    low = rng.sample([n for n in range(1, 255) if n != SHARED], POPULATED - 1 - POPULATED_ABOVE_254)
    populated = sorted([SHARED] + low + high)
    rest = [n for n in range(1, COMPONENTS + 1) if n not in populated]
    rng.shuffle(rest)
    kinds = {n: "unit" for n in populated}
    for i, n in enumerate(rest):
        kinds[n] = "absent" if i < ABSENT else "empty" if i < ABSENT + EMPTY_DUMMY else "empty-bare"
    return kinds, populated


def split(total, parts, low, high, rng):
    """`parts` sizes in [low, high] summing to `total`, varied but deterministic."""
    sizes = [low] * parts
    left = total - low * parts
    while left > 0:
        i = rng.randrange(parts)
        if sizes[i] < high:
            step = min(left, high - sizes[i], rng.randint(1, 6))
            sizes[i] += step
            left -= step
    return sizes


def command_sizes(rng, units):
    """Per populated unit (in number order), the entry count of each command."""
    candidates = [u for u in units if u != SHARED]
    largest_unit, single_unit = candidates[len(candidates) // 2], candidates[1]
    others = [u for u in units if u not in (largest_unit, single_unit, SHARED)]
    per_unit = {SHARED: [1] * 7, single_unit: [1]}
    singles_left = SINGLES - 8
    # The largest table: the 104-entry command, 120 single-entry commands
    # and multi-entry ones up to 1121 entries.
    big_singles = 120
    big_multi = split(LARGEST_TABLE - LARGEST_COMMAND - big_singles, 120, 2, 16, rng)
    cmds = [LARGEST_COMMAND] + [1] * big_singles + big_multi
    rng.shuffle(cmds)
    per_unit[largest_unit] = cmds
    singles_left -= big_singles
    multi_left = COMMANDS - SINGLES - 1 - len(big_multi)
    entries_left = ENTRIES - LARGEST_TABLE - 8 - singles_left
    multi = split(entries_left, multi_left, 2, 40, rng)
    pool = [1] * singles_left + multi
    rng.shuffle(pool)
    for u in others:
        per_unit[u] = []
    for i, size in enumerate(pool):
        per_unit[others[i % len(others)]].append(size)
    return per_unit


def write_if_changed(path, lines):
    """Writes the lines to path unless it holds them already, so that a
    configure that writes the same catalogue leaves the build nothing to do."""
    text = "\n".join(lines) + "\n"
    try:
        with open(path) as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "w") as f:
        f.write(text)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--scale", type=int, default=1, help="repeat every table K times")
    ap.add_argument("out_dir")
    args = ap.parse_args()
    if args.scale < 1 or LARGEST_TABLE * args.scale > 9999:
        sys.exit("shipped_shape.py: --scale takes 1 to %d" % (9999 // LARGEST_TABLE))
    rng = random.Random(1)
    names = component_names()
    kinds, units = registry_kinds(rng)
    per_unit = command_sizes(rng, units)

    # Every entry once, (unit, command, position in command); then the path
    # kinds spread over them with the shipped counts.
    entries = [(u, c, k) for u in units for c, size in enumerate(per_unit[u]) for k in range(size)]
    assert len(entries) == ENTRIES and sum(len(v) for v in per_unit.values()) == COMMANDS
    non_head = [e for e in entries if e[2] > 0 and e[0] != SHARED]
    ro = set(rng.sample(non_head, RO))
    ro_list = sorted(ro)
    yes = set(rng.sample(ro_list, RO_WITH_YES))
    rest = sorted(e for e in entries if e not in ro)
    yes |= set(rng.sample(rest, YES - RO_WITH_YES))
    no = set(rng.sample(sorted(e for e in rest if e in yes), NO))
    mode = set(rng.sample(sorted(e for e in rest if e[2] == 0 and e[0] != SHARED and e in yes
                                 and e not in no), 16))
    foreign = set(rng.sample(sorted(e for e in entries if e[0] != SHARED), 226))
    enums = set(rng.sample(sorted(e for e in entries if e[0] in units[:13]), 72))
    # Repeated attribute ids: in 14 tables an entry takes the id of the
    # entry before it, in 8 of them within one command.
    dup_units = rng.sample([u for u in units if len(per_unit[u]) > 3 and u != SHARED], 14)

    os.makedirs(args.out_dir, exist_ok=True)
    registry = ["# A catalogue of the shipped shape, written by bench/shipped_shape.py.",
                "placeholder: zero", "components:"]
    registry += ["  - [%d, %s, %s]" % (n, names[n - 1], kinds[n]) for n in range(1, COMPONENTS + 1)]
    write_if_changed(os.path.join(args.out_dir, "registry.yaml"), registry)
    written = {"registry.yaml"} | {names[u - 1] + ".yaml" for u in units}
    # Definitions of units that an earlier version of this script wrote
    # would name no component of the registry.
    for f in os.listdir(args.out_dir):
        if f.endswith(".yaml") and f not in written:
            os.remove(os.path.join(args.out_dir, f))

    for u in units:
        name = names[u - 1]
        lines = ["unit: %s" % name, "commands:"]
        number = 0
        cid = 0
        prev = None  # (cid, foreign) of the entry before
        for copy in range(args.scale):
            dup_done = False
            for c, size in enumerate(per_unit[u]):
                if u == SHARED:
                    cid = [0, 0, 0, 0, 102, 100, 3][c] + 200 * copy
                elif c > 0 and c % 24 == 0:
                    pass  # a command continuing the command id before it
                else:
                    cid += 2
                lines.append("  - cid: %d" % cid)
                lines.append("    entries:")
                word = "c%d" % cid
                for k in range(size):
                    e = (u, c, k)
                    number += 1
                    attr = number
                    # The id of the entry before: of the same command in 8
                    # units, of the command before in the other 6. Under
                    # one command id the earlier entry shadows it.
                    shadowed = False
                    if u in dup_units and not dup_done and c > 0 and \
                            (k == 1 if dup_units.index(u) < 8 else k == 0):
                        attr, dup_done = number - 1, True
                        shadowed = prev == (cid, e in foreign)
                    prev = (cid, e in foreign)
                    key = "foreign" if e in foreign else "attr"
                    typ = 1 + k % 7
                    item = ["%s: %d" % (key, attr), "type: %d" % typ]
                    if shadowed:
                        item.append("allow: [unreachable]")
                    flags = []
                    if e in ro:
                        field = "f%d" % k
                        table = "t%s_%d" % (word, copy)
                        item.append("cli: /@/show/%s/%s/__readonly__/TABLE_%s/%s" % (name, word, table, field))
                        if e in yes:
                            item.append("yes: /show/%s/%s/__XML__OPT_Cmd_show_%s___readonly__/__readonly__/TABLE_%s/ROW_%s/%s"
                                        % (name, word, name, table, table, field))
                        item.append("ro: /__readonly__/TABLE_%s/ROW_%s/%s" % (table, table, field))
                        flags.append("mark")
                        if k == 1:
                            flags.append("key")
                    elif e in mode:
                        item.append("cli: /configure@/%s/%s/m%d@/configure/%s-%d" % (name, word, copy, name, copy))
                        item.append("yes: /configure/__XML__MODE__exec_configure/%s/%s/m%d/__XML__PARAM_value" % (name, word, copy))
                        flags += ["mode", "key"]
                    else:
                        mode_part = "/configure" if e in no else ""
                        item.append("cli: %s@/%s/%s/p%d_%d" % (mode_part or "/", name, word, k, copy))
                        if e in yes:
                            head = "/configure/__XML__MODE__exec_configure" if e in no else ""
                            item.append("yes: %s/%s/%s/__XML__OPT_Cmd_%s_p%d/p%d_%d/__XML__PARAM_value"
                                        % (head, name, word, name, k, k, copy))
                            if e in no:
                                item.append("no: %s/no/%s/%s/__XML__OPT_Cmd_%s_p%d/p%d_%d/__XML__PARAM_value"
                                            % (head, name, word, name, k, k, copy))
                        if k > 0:
                            flags.append("mark")
                    if flags:
                        item.append("flags: [%s]" % ", ".join(flags))
                    if e in enums:
                        item.append("enum: {0: down, 1: init, 2: up, 3: admin-down}")
                    lines.append("      - {%s}" % ", ".join(item))
        write_if_changed(os.path.join(args.out_dir, name + ".yaml"), lines)


if __name__ == "__main__":
    main()
