#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Checks docs/definitions.schema.json: every definitions file of the given
folders is valid, and a table of small files is valid or invalid as the
compiler reads them, the invalid ones at the place of their fault. Each file
of the table is also compiled, so that the schema and the compiler agree.

usage: schema_test.py SCHEMA CMDPATHS_GEN DEFINITIONS_DIR...
"""
import json
import pathlib
import re
import subprocess
import sys
import tempfile

import jsonschema
import yaml


class EditorLoader(yaml.SafeLoader):
    """Reads YAML as the YAML language server does, by the YAML 1.2 core
    schema: yes and no are texts, 010 is ten, -0x10 is a text."""


EditorLoader.yaml_implicit_resolvers = {}
for tag, pattern, first in [
    ("bool", r"^(?:true|True|TRUE|false|False|FALSE)$", "tTfF"),
    ("int", r"^(?:[-+]?[0-9]+|0o[0-7]+|0x[0-9a-fA-F]+)$", "-+0123456789"),
    ("float", r"^(?:[-+]?(?:\.[0-9]+|[0-9]+(?:\.[0-9]*)?)(?:[eE][-+]?[0-9]+)?"
              r"|[-+]?\.(?:inf|Inf|INF)|\.(?:nan|NaN|NAN))$", "-+0123456789."),
    ("null", r"^(?:~|null|Null|NULL|)$", ["~", "n", "N", ""]),
]:
    EditorLoader.add_implicit_resolver("tag:yaml.org,2002:" + tag, re.compile(pattern), list(first))


def core_int(loader, node):
    text = loader.construct_scalar(node)
    if text.startswith("0o"):
        return int(text[2:], 8)
    if text.startswith("0x"):
        return int(text[2:], 16)
    return int(text, 10)


EditorLoader.add_constructor("tag:yaml.org,2002:int", core_int)


def as_json(value):
    """The document as JSON data: mapping keys become their texts."""
    if isinstance(value, dict):
        return {(json.dumps(k) if not isinstance(k, str) else k): as_json(v) for k, v in value.items()}
    if isinstance(value, list):
        return [as_json(v) for v in value]
    return value


def load(text):
    return as_json(yaml.load(text, Loader=EditorLoader))


def places(errors):
    """The path of every error, those inside oneOf and anyOf included."""
    for e in errors:
        yield list(e.absolute_path), e.message
        yield from places(e.context)


REGISTRY = "placeholder: zero\ncomponents:\n  - [1, demo, unit]\n"
UNIT_HEAD = "unit: demo\ncommands:\n"


def unit(entries, cid="2"):
    """A unit file of one command with the given entries' YAML lines."""
    return UNIT_HEAD + f"  - cid: {cid}\n    entries:\n" + "".join(
        "      " + line + "\n" for line in entries)


def registry(rows, placeholder="placeholder: zero\n"):
    return placeholder + "components:\n" + "".join(f"  - {row}\n" for row in rows)


E = ["commands", 0, "entries", 0]
# (what, registry or unit, text, None when valid or (path, a part of the message))
CASES = [
    ("number forms, flow lists, texts that look like numbers", "unit", unit([
        "- {attr: 0X1, type: 0x30, flags: [key, mark], cli: '@show/x', allow: [cli-at]}",
        "- foreign: 32767",
        "  type: 127",
        "  cli: /configure@/a/b",
        "  yes: /configure/a",
        "  no: /no/configure/a",
        "  enum: {-0x1: a, 0x2: 7, 3: true, -2147483648: 'd'}",
        "- ref: -2147483648",
        "- again: 32767",
    ], cid="-0x10"), None),
    ("a unit without commands", "unit", "unit: demo\ncommands: []\n", None),
    ("kinds of the registry", "registry",
     registry(["[1, demo, empty]", "[2, Idle_2, empty]", "[3, bare, empty-bare]", "[0x4, gone, absent]"]), None),

    ("misspelt key", "unit", unit(["- {attr: 1, tpye: 0x30, type: 1, cli: /a}"]), (E, "'tpye'")),
    ("quoted number", "unit", unit(["- {attr: 1, type: 1, cli: /a}"], cid='"2"'),
     (["commands", 0, "cid"], "'2'")),
    ("float", "unit", unit(["- {attr: 1, type: 1.5, cli: /a}"]), (E + ["type"], "1.5")),
    ("attribute number out of range", "unit", unit(["- {attr: 32768, type: 1, cli: /a}"]),
     (E + ["attr"], "32768")),
    ("foreign type code 0x80", "unit", unit(["- {foreign: 1, type: 0x80, cli: /a}"]),
     (E + ["type"], "128")),
    ("attr and foreign", "unit", unit(["- {attr: 1, foreign: 1, type: 1, cli: /a}"]), (E, "")),
    ("neither attr nor foreign", "unit", unit(["- {type: 1, cli: /a}"]), (E, "")),
    ("no cli path", "unit", unit(["- {attr: 1, type: 1, yes: /a}"]), (E, "'cli'")),
    ("head flag", "unit", unit(["- {attr: 1, type: 1, flags: [head], cli: /a}"]),
     (E + ["flags", 0], "'head'")),
    ("flag twice", "unit", unit(["- {attr: 1, type: 1, flags: [key, key], cli: /a}"]),
     (E + ["flags"], "non-unique")),
    ("unknown convention", "unit", unit(["- {attr: 1, type: 1, cli: /a, allow: [cli_at]}"]),
     (E + ["allow", 0], "'cli_at'")),
    ("empty cli path", "unit", unit(["- {attr: 1, type: 1, cli: ''}"]), (E + ["cli"], "''")),
    ("yes path without '/'", "unit", unit(["- {attr: 1, type: 1, cli: /a, yes: '@a'}"]),
     (E + ["yes"], "'@a'")),
    ("NUL in a path", "unit", unit(['- {attr: 1, type: 1, cli: "/a\\0b"}']), (E + ["cli"], "")),
    ("empty path", "unit", unit(["- {attr: 1, type: 1, cli: /a, ro: }"]), (E + ["ro"], "None")),
    ("empty enumeration", "unit", unit(["- {attr: 1, type: 1, cli: /a, enum: {}}"]),
     (E + ["enum"], "")),
    ("empty enumeration name", "unit", unit(["- {attr: 1, type: 1, cli: /a, enum: {1: ''}}"]),
     (E + ["enum", "1"], "''")),
    ("enumeration value that is no number", "unit",
     unit(["- {attr: 1, type: 1, cli: /a, enum: {one: a}}"]), (E + ["enum"], "'one'")),
    ("positive reference number", "unit", unit(["- {attr: 1, type: 1, cli: /a}", "- ref: 4"]),
     (["commands", 0, "entries", 1, "ref"], "4")),
    ("ref with more keys", "unit", unit(["- {attr: 1, type: 1, cli: /a}", "- {ref: -4, cid: 2}"]),
     (["commands", 0, "entries", 1], "'cid'")),
    ("ref and again", "unit", unit(["- {foreign: 1, type: 1, cli: /a}", "- {ref: -4, again: 1}"]),
     (["commands", 0, "entries", 1], "'again'")),
    ("no entries", "unit", UNIT_HEAD + "  - cid: 2\n    entries: []\n", (["commands", 0, "entries"], "")),
    ("no commands key", "unit", "unit: demo\n", ([], "'commands'")),
    ("an item that is a text", "unit", unit(["- /a"]), (["commands", 0, "entries", 0], "'/a'")),
    ("empty file", "unit", "# nothing\n", ([], "None")),

    ("row of two", "registry", registry(["[1, demo]"]), (["components", 0], "")),
    ("unknown kind", "registry", registry(["[1, demo, unti]"]), (["components", 0, 2], "'unti'")),
    ("name beginning with a digit", "registry", registry(["[1, 9lives, empty]"]),
     (["components", 0, 1], "'9lives'")),
    ("name of 23 characters", "registry", registry(["[1, abcdefghijklmnopqrstuvw, empty]"]),
     (["components", 0, 1], "")),
    ("the name registry", "registry", registry(["[1, registry, empty]"]), (["components", 0, 1], "")),
    ("component number 0", "registry", registry(["[0, demo, empty]"]), (["components", 0, 0], "0")),
    ("no placeholder", "registry", registry(["[1, demo, empty]"], placeholder=""), ([], "'placeholder'")),
    ("placeholder with a space", "registry", registry(["[1, demo, empty]"], placeholder="placeholder: ze ro\n"),
     (["placeholder"], "'ze ro'")),
    ("no components", "registry", "placeholder: zero\ncomponents: []\n", (["components"], "")),
    ("unknown key", "registry", registry(["[1, demo, empty]"]) + "version: 2\n", ([], "'version'")),
]


def compiles(kind, text, gen):
    """True when cmdpaths-gen accepts the file (warnings allowed)."""
    with tempfile.TemporaryDirectory() as tmp:
        defs = pathlib.Path(tmp, "defs")
        defs.mkdir()
        if kind == "registry":
            (defs / "registry.yaml").write_text(text)
        else:
            (defs / "registry.yaml").write_text(REGISTRY)
            (defs / "demo.yaml").write_text(text)
        run = subprocess.run([gen, str(defs), str(pathlib.Path(tmp, "out"))],
                             capture_output=True, text=True)
        if run.returncode not in (0, 1):
            raise RuntimeError(f"cmdpaths-gen exit {run.returncode}: {run.stderr}")
        return run.returncode == 0


def main():
    schema_file, gen, *dirs = sys.argv[1:]
    schema = json.loads(pathlib.Path(schema_file).read_text())
    jsonschema.Draft7Validator.check_schema(schema)
    validator = jsonschema.Draft7Validator(schema)
    failures = []

    files = sorted(f for d in dirs for f in pathlib.Path(d).glob("*.yaml"))
    if not files:
        failures.append(f"no definitions files in {dirs}")
    for f in files:
        for path, message in places(validator.iter_errors(load(f.read_text()))):
            failures.append(f"{f}: {path}: {message}")

    for what, kind, text, fault in CASES:
        errors = list(places(validator.iter_errors(load(text))))
        if fault is None and errors:
            failures.append(f"{what}: refused: {errors}")
        if fault is not None:
            path, part = fault
            if not any(p == path and part in m for p, m in errors):
                failures.append(f"{what}: no error at {path} naming {part!r}; errors: {errors}")
        if compiles(kind, text, gen) != (fault is None):
            failures.append(f"{what}: cmdpaths-gen {'refuses' if fault is None else 'accepts'} it")

    for f in failures:
        print(f)
    print(f"{len(files)} definitions files, {len(CASES)} cases: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
