# SPDX-License-Identifier: Apache-2.0
"""The command catalogue of libcmdpaths, from Python.

    import cmdpaths
    cat = cmdpaths.Catalogue()                    # the installed libcmdpaths.so.0
    cat = cmdpaths.Catalogue("build/x/libmine.so")  # or a library of another catalogue
    for c in cat.components():
        print(c.number, c.name, c.kind, c.entries)
    e = cat.lookup(attr=0x11450001, cid=2)
    print(e.cli, e.yes, e.no, e.readonly, e.flags, e.exact, e.type_code)
    cat.find_path("/configure@/lacp/system-priority/prio", kind="cli")  # [Entry, ...]
    cat.enum_name(None, attr, 1), cat.enum_value(None, attr, "on")
    rec = cat.records(); rec.add(attr, value)

The module opens the library with cffi (ABI mode: nothing is compiled) and
reads its exported tables in place. Errors are exceptions: LookupError
with the library's error text ("path-not-found", "component does not
support xml", "unknown enum:<5>", ...) when a lookup fails, TypeError and
ValueError for arguments of the wrong type or out of range, never a null
pointer or a crash.

Threads. Paths are expanded into buffers of the module's own and
find_path reads only constant data, so those calls run at the same time.
The calls that write the library's process-wide state (the entry search's
cmd_exact_path_found and cmd_comp_index, the enumeration text, the shared
path buffer that record collection writes, the capture of standard output)
are serialised by one lock of the module, across every Catalogue of the
process. A Records object is used by one thread at a time.

Standard output. The library prints some failures on standard output
("cmd_path_get: invalid attribute index ...", "enum_get failed: ...",
"too many attr"). The calls that may print run with file descriptor 1
redirected, so that nothing leaks into the program's output; with
Catalogue(messages=True) the text is written to sys.stdout instead. While
such a call runs, output that other threads write to descriptor 1 is
caught with it.
"""
from __future__ import annotations

import contextlib
import os
import sys
import tempfile
import threading
from dataclasses import dataclass
from typing import Any, Iterator, List, Optional, Sequence, Tuple, Union

import cffi

from . import _declarations as _d

__all__ = ["Catalogue", "Component", "Entry", "Records", "Record", "Slot", "KINDS"]

# The path kinds, numbered as cmdpaths_find_path numbers them.
KINDS = {"yes": 0, "no": 1, "readonly": 2, "ro": 2, "cli": 3}

_ffi = cffi.FFI()
_ffi.cdef(_d.CDEF)
_ffi.cdef(_d.LIBC_CDEF)
_libc = _ffi.dlopen(None)
_lock = threading.RLock()

Component_ref = Union[int, str, None]


def _int(value: object, what: str, low: int, high: int) -> int:
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{what} must be an int, not {type(value).__name__}")
    if not low <= value <= high:
        raise ValueError(f"{what} {value} is out of range ({low} to {high})")
    return value


def _u32(value: object, what: str) -> int:
    return _int(value, what, 0, 0xFFFFFFFF)


def _i32(value: object, what: str) -> int:
    return _int(value, what, -0x80000000, 0x7FFFFFFF)


def _text(value: object, what: str) -> bytes:
    if isinstance(value, str):
        data = value.encode("utf-8", "surrogateescape")
    elif isinstance(value, bytes):
        data = value
    else:
        raise TypeError(f"{what} must be a str or bytes, not {type(value).__name__}")
    if b"\0" in data:
        raise ValueError(f"{what} holds a NUL character")
    return data


def _str(p) -> str:
    return _ffi.string(p).decode("utf-8", "surrogateescape")


@dataclass(frozen=True)
class Component:
    """A component of the registry: its number (index + 1), name, kind of
    table ("absent", "empty" or "populated") and count of entries."""

    number: int
    name: str
    kind: str
    entries: int


@dataclass(frozen=True)
class Entry:
    """An entry of a component's table with its expanded paths (None where
    the entry has no path of that kind).

    `component` is the component number, `position` the entry's position in
    its table (0-based), `entry_num` the table's own word (negative for a
    foreign attribute). `exact` tells, for an entry that lookup() found,
    whether it belongs to the command asked for (cmd_exact_path_found); it
    is None for entries found otherwise."""

    component: int
    position: int
    entry_num: int
    cid: int
    attr: int
    flags: int
    cli: Optional[str]
    yes: Optional[str]
    no: Optional[str]
    readonly: Optional[str]
    exact: Optional[bool] = None

    @property
    def type_code(self) -> int:
        """The attribute id's type code, its top byte."""
        return self.attr >> 24

    @property
    def key(self) -> int:
        """The key marker nibble (0 to 15)."""
        return self.flags & _d.ENTRY_KEY

    @property
    def is_head(self) -> bool:
        """True for the first entry of a command."""
        return bool(self.flags & _d.ENTRY_HEAD)


@dataclass(frozen=True)
class Slot:
    """One attribute slot of a structured record."""

    position: int
    attr: int
    path: Optional[str]
    value: int
    mark: bool


@dataclass(frozen=True)
class Record:
    """One command's record of a structured-record list."""

    head_attr: int
    attr_count: int
    key_ref: int
    mode: int
    user_data: Tuple[int, int]
    slots: Tuple[Slot, ...]


class Catalogue:
    """The catalogue of one libcmdpaths library.

    `library` is the file of the library (any library of the same
    interface, such as one that cmdpaths_add_library built), or None for
    the installed libcmdpaths.so.0 that the dynamic loader finds. Each
    library is opened on its own (RTLD_LOCAL). With `messages` True the
    library's standard output messages are written to sys.stdout.
    Raises OSError when the library cannot be opened."""

    def __init__(self, library: Optional[Union[str, os.PathLike]] = None, *, messages: bool = False):
        name = "libcmdpaths.so.0" if library is None else os.fspath(library)
        self._lib = _ffi.dlopen(name, _ffi.RTLD_NOW | _ffi.RTLD_LOCAL)
        self.library = name
        self.messages = messages
        self._descriptors = self._lib.comp_info_table_def
        count = 0
        while self._descriptors[count].comp_num != 0:
            count += 1
        self._count = count
        self._names = [_str(self._lib.component_idx_2_name[i]) for i in range(self._lib.last_component_idx)]

    # ---- components ------------------------------------------------------

    def components(self) -> List[Component]:
        """Every component with a descriptor, in number order."""
        return [self.component(n) for n in range(1, self._count + 1)]

    def component(self, comp: Union[int, str]) -> Component:
        """A component by number or name. Raises LookupError when there is
        none."""
        number = self._number(comp)
        d = self._descriptors[number - 1]
        entries = self._entry_count(d)
        kind = "absent" if d.entries == _ffi.NULL else "empty" if entries == 0 else "populated"
        name = self._names[number] if number < len(self._names) else ""
        return Component(number, name, kind, entries)

    def _number(self, comp: Union[int, str]) -> int:
        if isinstance(comp, (str, bytes)):
            name = _text(comp, "component name").decode("utf-8", "surrogateescape")
            for n in range(1, min(len(self._names), self._count + 1)):
                if self._names[n] == name:
                    return n
            raise LookupError(f"component {name} not found")
        number = _i32(comp, "component number")
        if not 1 <= number <= self._count:
            raise LookupError(f"component {number} out of range (1 to {self._count})")
        return number

    @staticmethod
    def _entry_count(d) -> int:
        if d.entries == _ffi.NULL:
            return 0
        n = 0
        while d.entries[n].entry_num != 0:
            n += 1
        return n

    # ---- entries and paths -----------------------------------------------

    def _path(self, d, position: int, kind: str) -> Optional[str]:
        off, depth, parent = _d.PATH_WORDS[kind]
        buf = _ffi.new("char[]", _d.PATH_BUF_SIZE)
        p = self._lib.cmd_path_complete(d.entries, position, d.path_pool, off, depth, parent,
                                        buf, buf + _d.PATH_BUF_SIZE)
        return None if p == _ffi.NULL else _str(p)

    def _entry(self, comp_idx: int, position: int, exact: Optional[bool] = None) -> Entry:
        d = self._descriptors[comp_idx]
        e = d.entries[position]
        paths = {k: self._path(d, position, k) for k in ("cli", "yes", "no", "readonly")}
        return Entry(comp_idx + 1, position, e.entry_num, e.cid, e.attr, e.flags, exact=exact, **paths)

    def entry(self, comp: Union[int, str], position: int) -> Entry:
        """The entry at `position` (0-based) of a component's table. Raises
        LookupError when the component has no such entry."""
        number = self._number(comp)
        count = self._entry_count(self._descriptors[number - 1])
        position = _i32(position, "entry position")
        if not 0 <= position < count:
            raise LookupError(f"component {number} has no entry {position} ({count} entries)")
        return self._entry(number - 1, position)

    def entries(self, comp: Union[int, str]) -> Iterator[Entry]:
        """The entries of a component's table, in order."""
        number = self._number(comp)
        for k in range(self._entry_count(self._descriptors[number - 1])):
            yield self._entry(number - 1, k)

    def _comp_of(self, attr: int, comp: Component_ref) -> int:
        """The component number that attr names: its component byte, or
        `comp` for a byte of 0xFF."""
        byte = (attr >> 16) & 0xFF
        if byte != 0xFF:
            if comp is not None and self._number(comp) != byte:
                raise ValueError(f"attr 0x{attr:08x} names component {byte}, not {comp}")
            return byte
        if comp is None:
            raise ValueError(f"attr 0x{attr:08x} has component byte 0xFF: give comp")
        return self._number(comp)

    @contextlib.contextmanager
    def _serialised(self, comp_number: Optional[int] = None):
        """Holds the module's lock, with the library's standard output
        caught (and cmd_comp_index set to `comp_number` when given)."""
        with _lock:
            _libc.fflush(_ffi.NULL)
            sys.stdout.flush()
            saved_fd = os.dup(1)
            saved_index = self._lib.cmd_comp_index
            try:
                with tempfile.TemporaryFile() as caught:
                    os.dup2(caught.fileno(), 1)
                    try:
                        if comp_number is not None:
                            self._lib.cmd_comp_index = comp_number
                        yield caught
                    finally:
                        _libc.fflush(_ffi.NULL)
                        os.dup2(saved_fd, 1)
                        self._lib.cmd_comp_index = saved_index
                    caught.seek(0)
                    self.last_output = caught.read().decode("utf-8", "surrogateescape")
                    if self.messages and self.last_output:
                        sys.stdout.write(self.last_output)
            finally:
                os.close(saved_fd)

    def lookup(self, attr: int, cid: int = 0, comp: Component_ref = None) -> Entry:
        """The entry of attribute `attr` in command `cid`, found as
        cmd_find_attr finds it: the first entry of the attribute (low 24
        bits) with that cid, else its first entry in any command, with
        `exact` telling which. `comp` gives the component of an attribute
        id whose component byte is 0xFF. Raises LookupError with the
        library's text ("path-not-found", "component does not support xml")
        when there is no entry."""
        attr = _u32(attr, "attr")
        cid = _i32(cid, "cid")
        number = self._comp_of(attr, comp)
        err = _ffi.new("const char **")
        with self._serialised():
            e = self._lib.cmd_find_attr(number - 1, cid, attr, err)
            exact = bool(self._lib.cmd_exact_path_found)
        if e == _ffi.NULL:
            raise LookupError(_str(err[0]))
        d = self._descriptors[number - 1]
        return self._entry(number - 1, e - d.entries, exact)

    def find_path(self, path: Union[str, bytes], kind: Union[str, int] = "cli") -> List[Entry]:
        """Every entry whose expanded path of `kind` ("cli", "yes", "no",
        "readonly" or "ro", or 0 to 3 as cmdpaths_find_path numbers them)
        equals `path` byte for byte, in (component, entry) order; [] when
        none does."""
        data = _text(path, "path")
        if isinstance(kind, str):
            if kind not in KINDS:
                raise ValueError(f"kind {kind!r} is none of {', '.join(KINDS)}")
            number = KINDS[kind]
        else:
            number = _int(kind, "kind", 0, 3)
        cursor = _ffi.new("uint32_t *", 0)
        comp_idx = _ffi.new("int32_t *")
        entry_idx = _ffi.new("int32_t *")
        found = []
        while self._lib.cmdpaths_find_path(number, data, cursor, comp_idx, entry_idx) == 1:
            found.append((comp_idx[0], entry_idx[0]))
        return [self._entry(c, e) for c, e in found]

    # ---- enumerations ----------------------------------------------------

    def _enum_list(self, comp: Component_ref, attr: int, cid: int) -> Tuple[int, List[Tuple[int, str]]]:
        attr = _u32(attr, "attr")
        cid = _i32(cid, "cid")
        e = self.lookup(attr, cid, comp)
        d = self._descriptors[e.component - 1]
        k = d.entries[e.position].enum_idx
        if k == 0:
            raise LookupError("(null:no-enum-table)")
        items = []
        while d.enum_table[k].name_off != 0:
            items.append((d.enum_table[k].value, _str(d.enum_pool + d.enum_table[k].name_off)))
            k += 1
        return attr, items

    def enum_name(self, comp: Component_ref, attr: int, value: int, cid: int = 0) -> str:
        """The name of `value` in the enumeration list of attribute `attr`
        (of command `cid`; `comp` for an id with component byte 0xFF), as
        cmd_enum_get gives it. Raises LookupError with the library's text:
        "unknown enum:<value>", "(null:no-enum-table)", "path-not-found",
        "component does not support xml"."""
        attr = _u32(attr, "attr")
        value = _i32(value, "value")
        cid = _i32(cid, "cid")
        number = self._comp_of(attr, comp)
        # The list read from the tables tells a name from an error text; a
        # failed search raises its text here, so that the library prints
        # its message once.
        try:
            items: Optional[List[Tuple[int, str]]] = self._enum_list(comp, attr, cid)[1]
        except LookupError as e:
            if str(e) != "(null:no-enum-table)":
                raise
            items = None
        with self._serialised(number if (attr >> 16) & 0xFF == 0xFF else None):
            text = _str(self._lib.cmd_enum_get(cid, attr, value))
        if items is not None and any(v == value for v, _ in items):
            return text
        raise LookupError(text)

    def enum_value(self, comp: Component_ref, attr: int, name: Union[str, bytes], cid: int = 0) -> int:
        """The value that the enumeration list of attribute `attr` names
        `name` (the first such item). Raises LookupError when the list has
        no such name, or with the library's text when there is no list."""
        wanted = _text(name, "name").decode("utf-8", "surrogateescape")
        _, items = self._enum_list(comp, attr, cid)
        for value, item in items:
            if item == wanted:
                return value
        raise LookupError(f"unknown enum name:<{wanted}>")

    def enum_items(self, comp: Component_ref, attr: int, cid: int = 0) -> List[Tuple[int, str]]:
        """The (value, name) items of the enumeration list of `attr`, in the
        list's order."""
        return self._enum_list(comp, attr, cid)[1]

    # ---- structured records ----------------------------------------------

    def records(self) -> "Records":
        """A cleared command list of the structured-record collection, whose
        records and path copies the object frees."""
        return Records(self)


class Records:
    """A caller's command list of cmd_sr_add_attr: CMD_SR_MAX_COMMANDS
    records, filled by add() and freed with the object (or by close())."""

    def __init__(self, catalogue: Catalogue):
        self._cat = catalogue
        self._list = _ffi.new("cmd_sr_cmd[]", _d.SR_MAX_COMMANDS)

    def add(self, attr: int, value: int, user_data: Optional[Sequence[int]] = None, comp: Component_ref = None) -> int:
        """Stores (attr, value) in the record of attr's command. Returns
        what cmd_sr_add_attr stores in *out: 0 for an existing record, the
        command's key count for a new first record, -1 for a later new one.
        Raises LookupError when the library refuses the value (with its
        message, such as "too many attr", when it prints one)."""
        if self._list is None:
            raise ValueError("the records are closed")
        attr = _u32(attr, "attr")
        value = _u32(value, "value")
        number = self._cat._comp_of(attr, comp)
        words = _ffi.NULL
        if user_data is not None:
            if len(user_data) != 2:
                raise ValueError("user_data must hold two words")
            words = _ffi.new("uint32_t[2]", [_u32(w, "user_data word") for w in user_data])
        out = _ffi.new("int32_t *")
        with self._cat._serialised(number if (attr >> 16) & 0xFF == 0xFF else None):
            rc = self._cat._lib.cmd_sr_add_attr(self._list, attr, value, words, out)
        if rc != 0:
            text = self._cat.last_output.strip()
            raise LookupError(text or f"attr 0x{attr:08x} has no entry to record")
        return out[0]

    def _live(self) -> Iterator[Any]:
        """The list's records in use: those before the first one without a
        head attr (none once closed)."""
        if self._list is None:
            return
        for i in range(_d.SR_MAX_COMMANDS):
            r = self._list[i]
            if r.head_attr == 0:
                return
            yield r

    def __iter__(self) -> Iterator[Record]:
        for r in self._live():
            slots = []
            for k in range(_d.SR_MAX_ATTRS):
                s = r.attrs[k]
                if s.attr_id or s.path != _ffi.NULL or s.value or s.mark:
                    path = None if s.path == _ffi.NULL else _str(s.path)
                    slots.append(Slot(k, s.attr_id, path, s.value, bool(s.mark)))
            yield Record(r.head_attr, r.attr_count, r.key_ref, r.mode, (r.user_data[0], r.user_data[1]), tuple(slots))

    def __len__(self) -> int:
        return sum(1 for _ in self)

    def close(self) -> None:
        """Frees every record's slot array and path copies (the library
        allocated them with malloc)."""
        for r in self._live():
            for k in range(_d.SR_MAX_ATTRS):
                _libc.free(r.attrs[k].path)
            _libc.free(r.attrs)
        self._list = None

    def __enter__(self) -> "Records":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def __del__(self) -> None:
        self.close()
