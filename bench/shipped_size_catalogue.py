#!/usr/bin/env python3
"""Writes the definitions of a catalogue of the shipped size, for the diff
benchmark: 384 components (71 absent, 265 empty, 48 with entries, two of
them numbered above 254), 4543 entries in commands of 1 to 12 entries,
enumeration lists, foreign attributes, reference numbers and commands with
references only. With --changed, the same catalogue with a few edits:
renamed enumeration values, changed cli paths and removed entries.

usage: shipped_size_catalogue.py [--changed] OUT_DIR
"""
import os
import sys

COMPONENTS = 384
ENTRIES = 4543
LARGEST = 1121


def kinds():
    """The kind of every component number, in order."""
    populated = {3 + 5 * i for i in range(46)} | {300, 370}
    others = [n for n in range(1, COMPONENTS + 1) if n not in populated]
    absent = set(others[::4][:71])
    out = {}
    for n in range(1, COMPONENTS + 1):
        out[n] = 'unit' if n in populated else 'absent' if n in absent else 'empty'
    return out


def unit_sizes(units):
    sizes = [LARGEST] + [0] * (len(units) - 1)
    rest = ENTRIES - LARGEST
    for i in range(1, len(units)):
        sizes[i] = rest // (len(units) - 1) + (1 if i <= rest % (len(units) - 1) else 0)
    return sizes


def unit_text(name, size, index, changed):
    lines = [f'unit: {name}', 'commands:']
    entry = 0
    command = 0
    refs = index % 8 == 0
    while entry < size:
        cid = 2 * command + 2
        length = min(1 + command * 7 % 12, size - entry)
        if refs and command % 5 == 4:
            lines += [f'  - cid: {cid - 1}', '    entries:', f'      - ref: -{100 + command}']
        lines += [f'  - cid: {cid}', '    entries:']
        for k in range(length):
            n = entry + 1
            entry += 1
            if changed and k > 0 and n % 200 == 0:
                continue  # a removed entry
            word = f'cmd{command}'
            if k == 0:
                cli = f'/@/show/{name}/{word}'
                lines += [f'      - attr: {n}', '        type: 0x01', f'        cli: {cli}',
                          f'        yes: /show/{name}/{word}']
                continue
            field = f'f{k}'
            cli = f'/@/show/{name}/{word}/__readonly__/TABLE_{word}/{field}'
            if changed and n % 100 == 0:
                cli += 'x'
                field += 'x'
            foreign = n % 20 == 0
            has_enum = n % 63 == 0
            kind = 'foreign' if foreign else 'attr'
            kind_type = '0x30' if foreign else '0x02' if has_enum else '0x11'
            lines += [f'      - {kind}: {n}', f'        type: {kind_type}', '        flags: [mark]',
                      f'        cli: {cli}',
                      f'        yes: /show/{name}/{word}/__XML__OPT_Cmd_show_{word}___readonly__/'
                      f'__readonly__/TABLE_{word}/ROW_{word}/{field}',
                      f'        ro: /__readonly__/TABLE_{word}/ROW_{word}/{field}']
            if has_enum:
                last = 'really-fast' if changed and n % 126 == 0 else 'fast'
                lines.append(f'        enum: {{0: normal, 1: {last}, 2: slow}}')
            if refs and k == 2:
                lines.append(f'      - ref: -{2 + k + command % 50}')
        command += 1
    return '\n'.join(lines) + '\n'


def main(argv):
    changed = '--changed' in argv
    args = [a for a in argv if a != '--changed']
    if len(args) != 1:
        sys.exit(__doc__)
    out = args[0]
    os.makedirs(out, exist_ok=True)
    k = kinds()
    units = [n for n in range(1, COMPONENTS + 1) if k[n] == 'unit']
    rows = ['placeholder: zero', 'components:']
    for n in range(1, COMPONENTS + 1):
        rows.append(f'  - [{n}, comp_{n:03d}, {k[n]}]')
    files = {'registry.yaml': '\n'.join(rows) + '\n'}
    for i, (n, size) in enumerate(zip(units, unit_sizes(units))):
        files[f'comp_{n:03d}.yaml'] = unit_text(f'comp_{n:03d}', size, i, changed)
    for name, text in files.items():
        path = os.path.join(out, name)
        if not os.path.exists(path) or open(path).read() != text:
            with open(path, 'w') as f:
                f.write(text)


if __name__ == '__main__':
    main(sys.argv[1:])
