# SPDX-License-Identifier: Apache-2.0
"""The command catalogue of libcmdpaths, from Python.

    import cmdpaths
    with cmdpaths.Catalogue() as cat:                 # the installed libcmdpaths.so.0
        ...
    cat = cmdpaths.Catalogue("build/x/libmine.so")    # or a library of another catalogue
    for c in cat:                                     # or cat["lacp_mgr"], "lacp_mgr" in cat, len(cat)
        print(c.number, c.name, c.kind, c.entries)
    e = cat.lookup(0x11450001, cid=2)
    print(e.cli, e.yes, e.no, e.readonly, e.flags, e.exact, e.type_code)
    cat.find_path("/configure@/lacp/system-priority/prio", kind="cli")  # [Entry, ...]
    cat.find_ids("/configure@/lacp/system-priority/prio", kind="cli")   # (Ids, ...): no paths
    attrs = cat.path_index("yes")                     # path -> (Ids, ...), built once
    cat.enum_name(attr, 1), cat.enum_value(attr, "on")
    rec = cat.records(); rec.add(attr, value)

Every call that names an attribute takes it first, then the value or name,
then `cid`, then `comp`, the component of an attribute id whose component
byte is 0xFF (the enumeration calls' older order, comp first, still works).

The module opens the library with cffi (ABI mode: nothing is compiled) and
reads its exported tables in place. Errors are exceptions: OSError when the
library cannot be opened or is no libcmdpaths library; LookupError with the
library's error text ("path-not-found", "component does not support xml",
"unknown enum:<5>", ...) when a lookup fails (KeyError, a LookupError, for
cat[name]); TypeError and ValueError for arguments of the wrong type or out
of range, never a null pointer or a crash.

Messages. Some lookups make the library print a message ("cmd_path_get:
invalid attribute index ...", "enum_get failed: ...", "too many attr").
The module receives them through the library's cmdpaths_set_output, on the
thread that made the call, and never touches a file descriptor: the text
of this thread's last call is Catalogue.last_output, and with
Catalogue(messages=True) it is also written to sys.stdout (when there is
one). A library older than cmdpaths_set_output prints them on standard
output itself.

Threads and processes. Paths are expanded into buffers of the module's own,
and find_path, find_ids and path_index read only constant data, so those
calls run at the same time. The calls that write the library's
process-wide state (the entry search's cmd_exact_path_found and
cmd_comp_index, the enumeration text, the shared path buffer that record
collection writes) are serialised by one lock of the module, held only
while the library runs. A child made by fork() gets the lock free, whatever
the parent's threads were doing. A Records object is used by one thread at
a time.
"""
from __future__ import annotations

import contextlib
import os
import sys
import sysconfig
import threading
import warnings
from dataclasses import dataclass
from types import MappingProxyType
from typing import (Any, Dict, Iterator, List, Literal, Mapping, NamedTuple, NoReturn, Optional, Sequence,
                    Tuple, Union, overload)

import cffi

from . import _declarations as _d

__version__ = "0.3.0"

__all__ = ["Catalogue", "Component", "Entry", "Ids", "Records", "Record", "Slot", "KINDS", "ComponentKind",
           "PathKind", "__version__"]

# The path kinds, numbered as cmdpaths_find_path numbers them.
PathKind = Literal["yes", "no", "readonly", "ro", "cli"]
KINDS: Mapping[str, int] = MappingProxyType({"yes": 0, "no": 1, "readonly": 2, "ro": 2, "cli": 3})
_KIND_NAMES = ("yes", "no", "readonly", "cli")
ComponentKind = Literal["absent", "empty", "populated"]

_ffi: Any = cffi.FFI()
_ffi.cdef(_d.CDEF)
_ffi.cdef(_d.LIBC_CDEF)
_libc: Any = _ffi.dlopen(None)
_lock = threading.RLock()

Component_ref = Union[int, str, None]
Library = Union[str, "os.PathLike[str]", None]


# The lock is held only while the library runs; fork() waits for that call
# to end, and the child starts with a lock of its own, free.
def _child_lock() -> None:
    global _lock
    _lock = threading.RLock()


os.register_at_fork(before=lambda: _lock.acquire(), after_in_parent=lambda: _lock.release(),
                    after_in_child=_child_lock)


# The library's messages: each one comes on the thread whose call printed,
# into that call's list; one that comes outside a call of the module (a
# caller of the same library beside it) goes where the library would have
# written it.
_calls = threading.local()


def _on_message(ctx: Any, text: Any, length: int) -> None:
    try:
        data = bytes(_ffi.buffer(text, length))
        sink = getattr(_calls, "sink", None)
        if sink is not None:
            sink.append(data)
        else:
            os.write(1, data)
    except Exception:
        pass  # a message must never break the call that made it


# Kept for the life of the process: a library may hold it after its
# Catalogue is gone.
_message_callback = _ffi.callback("void(void *, const char *, size_t)", _on_message)
_output = _ffi.new("cmdpaths_output *", {"write": _message_callback, "ctx": _ffi.NULL})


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


def _str(p: Any) -> str:
    return str(_ffi.string(p).decode("utf-8", "surrogateescape"))


def _kind_number(kind: Union[str, int]) -> int:
    if isinstance(kind, str):
        if kind not in KINDS:
            raise ValueError(f"kind {kind!r} is none of {', '.join(KINDS)}")
        return KINDS[kind]
    return _int(kind, "kind", 0, 3)


@dataclass(frozen=True)
class Component:
    """A component of the registry: its number (index + 1), name, kind of
    table ("absent", "empty" or "populated") and count of entries."""

    number: int
    name: str
    kind: ComponentKind
    entries: int


@dataclass(frozen=True, repr=False)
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

    def __repr__(self) -> str:
        return (f"Entry(component={self.component}, position={self.position}, entry_num={self.entry_num}, "
                f"cid={self.cid}, attr=0x{self.attr:08x}, flags=0x{self.flags:04x}, cli={self.cli!r}, "
                f"yes={self.yes!r}, no={self.no!r}, readonly={self.readonly!r}, exact={self.exact!r})")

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


class Ids(NamedTuple):
    """An entry found by its path, without its paths: its component number,
    its position in its table, its command id and its attribute id."""

    component: int
    position: int
    cid: int
    attr: int

    def __repr__(self) -> str:
        return f"Ids(component={self.component}, position={self.position}, cid={self.cid}, attr=0x{self.attr:08x})"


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


class _Index(Dict[str, Tuple[Ids, ...]]):
    """A dict that refuses every change: path_index hands the one dict of a
    kind to every caller. A dict, not a view of one, so that a lookup costs
    what a dict's costs."""

    def _refuse(self, *args: Any, **kwargs: Any) -> NoReturn:
        raise TypeError("a path index is read-only (dict(index) makes a copy to change)")

    __setitem__ = __delitem__ = clear = pop = popitem = setdefault = update = __ior__ = _refuse  # type: ignore[assignment]


class _Closed:
    """Stands for the library of a closed Catalogue."""

    def __getattr__(self, name: str) -> Any:
        raise ValueError("the catalogue is closed")


def _elf_identity(path: str) -> bytes:
    """The bytes of an ELF header that a loader matches: class, byte order
    and machine."""
    with open(path, "rb") as f:
        head = f.read(20)
    if head[:4] != b"\x7fELF" or len(head) < 20:
        return b""
    return head[4:6] + head[18:20]


def _installed(name: str) -> Optional[str]:
    """The file that the loader would load for `name` in a process that has
    not loaded it yet: the first of LD_LIBRARY_PATH, the loader's cache and
    the system folders that is a library of this process's machine. The
    loader itself answers with whatever library of that SONAME the process
    has loaded already, wherever it came from."""
    dirs = [d for d in os.environ.get("LD_LIBRARY_PATH", "").replace(";", ":").split(":") if d]
    candidates = [os.path.join(d, name) for d in dirs]
    candidates += _cached(name)
    multiarch = sysconfig.get_config_var("MULTIARCH") or ""
    for d in ("/lib", "/usr/lib"):
        if multiarch:
            candidates.append(os.path.join(d, multiarch, name))
        candidates.append(os.path.join(d, name))
    try:
        own = _elf_identity("/proc/self/exe")
    except OSError:
        own = b""
    for c in candidates:
        try:
            if os.path.isfile(c) and (not own or _elf_identity(c) == own):
                return os.path.realpath(c)
        except OSError:
            continue
    return None


def _cached(name: str) -> List[str]:
    """The files that /etc/ld.so.cache names for `name` (its format of
    glibc 2.32 and later, "glibc-ld.so.cache1.1")."""
    try:
        with open("/etc/ld.so.cache", "rb") as f:
            data = f.read()
    except OSError:
        return []
    magic = b"glibc-ld.so.cache1.1"
    start = data.find(magic)
    if start < 0:
        return []
    count = int.from_bytes(data[start + 20:start + 24], sys.byteorder)
    found = []
    wanted = name.encode()
    for i in range(count):
        at = start + 48 + 24 * i
        if at + 24 > len(data):
            break
        key = int.from_bytes(data[at + 4:at + 8], sys.byteorder)
        value = int.from_bytes(data[at + 8:at + 12], sys.byteorder)
        end = data.find(b"\0", start + key)
        if data[start + key:end] == wanted:
            found.append(data[start + value:data.find(b"\0", start + value)].decode("utf-8", "surrogateescape"))
    return found


class Catalogue:
    """The catalogue of one libcmdpaths library.

    `library` is the file of the library (any library of the same
    interface, such as one that cmdpaths_add_library built), or None for
    the installed libcmdpaths.so.0, as the loader finds it in a fresh
    process (LD_LIBRARY_PATH, its cache, the system folders), also after
    another Catalogue opened a library of the same SONAME. Each library is
    opened on its own (RTLD_LOCAL). With `messages` True the library's
    messages are written to sys.stdout as well.

    A Catalogue is a collection of its components: len(cat), `name in
    cat`, cat[name or number] and iteration, in number order. close(), or
    the end of a with block, closes the library.
    Raises OSError when the library cannot be opened or is no libcmdpaths
    library."""

    def __init__(self, library: Library = None, *, messages: bool = False):
        name = "libcmdpaths.so.0" if library is None else os.fspath(library)
        path = _installed(name) if library is None else name
        lib = _ffi.dlopen(path or name, _ffi.RTLD_NOW | _ffi.RTLD_LOCAL)
        try:
            descriptors = lib.comp_info_table_def
            names = lib.component_idx_2_name
            last = lib.last_component_idx
            for function in ("cmd_find_attr", "cmd_path_complete", "cmdpaths_find_path", "cmd_sr_add_attr"):
                getattr(lib, function)
        except (AttributeError, KeyError) as e:
            _ffi.dlclose(lib)
            raise OSError(f"{path or name} is not a libcmdpaths library: {e}") from None
        self._lib: Any = lib
        self.library = path or name
        self.messages = messages
        self._local = threading.local()
        self._descriptors: Any = descriptors
        count = 0
        while descriptors[count].comp_num != 0:
            count += 1
        self._count = count
        self._names = [_str(names[i]) for i in range(last)]
        self._numbers = {}
        for n in range(min(len(self._names), count + 1) - 1, 0, -1):
            self._numbers[self._names[n]] = n
        self._indexes: Dict[int, _Index] = {}
        self._named_indexes: Dict[object, _Index] = {}  # by the kind's name, for find_ids
        try:
            lib.cmdpaths_set_output(_output)
        except (AttributeError, KeyError):
            pass  # an older library prints its messages itself
        # Sized now, so that no later call, and no child of a fork() made
        # while another thread calls, waits for the sizing's lock.
        lib.cmd_paths_table_sizing()

    def __repr__(self) -> str:
        state = "closed" if isinstance(self._lib, _Closed) else f"{self._count} components"
        return f"<cmdpaths.Catalogue {self.library!r}, {state}>"

    def close(self) -> None:
        """Closes the library; a closed Catalogue raises ValueError. Entries,
        components and finished Records keep their values."""
        if not isinstance(self._lib, _Closed):
            lib, self._lib, self._descriptors = self._lib, _Closed(), _Closed()
            _ffi.dlclose(lib)

    def __enter__(self) -> "Catalogue":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    @property
    def last_output(self) -> str:
        """The library's messages during this thread's last call that may
        print ("" when it printed none, or before any)."""
        return str(getattr(self._local, "last_output", ""))

    # ---- components ------------------------------------------------------

    def components(self) -> List[Component]:
        """Every component with a descriptor, in number order."""
        return [self.component(n) for n in range(1, self._count + 1)]

    def __len__(self) -> int:
        return self._count

    def __iter__(self) -> Iterator[Component]:
        return iter(self.components())

    def __contains__(self, comp: object) -> bool:
        if isinstance(comp, str):
            return comp in self._numbers
        return isinstance(comp, int) and not isinstance(comp, bool) and 1 <= comp <= self._count

    def __getitem__(self, comp: Union[int, str]) -> Component:
        try:
            return self.component(comp)
        except LookupError as e:
            raise KeyError(comp) from e

    def component(self, comp: Union[int, str]) -> Component:
        """A component by number or name. Raises LookupError when there is
        none."""
        number = self._number(comp)
        d = self._descriptors[number - 1]
        entries = self._entry_count(d)
        kind: ComponentKind = "absent" if d.entries == _ffi.NULL else "empty" if entries == 0 else "populated"
        name = self._names[number] if number < len(self._names) else ""
        return Component(number, name, kind, entries)

    def _number(self, comp: Union[int, str, bytes]) -> int:
        if isinstance(comp, (str, bytes)):
            name = _text(comp, "component name").decode("utf-8", "surrogateescape")
            if name not in self._numbers:
                raise LookupError(f"component {name} not found")
            return self._numbers[name]
        number = _i32(comp, "component number")
        if not 1 <= number <= self._count:
            raise LookupError(f"component {number} out of range (1 to {self._count})")
        return number

    @staticmethod
    def _entry_count(d: Any) -> int:
        if d.entries == _ffi.NULL:
            return 0
        n = 0
        while d.entries[n].entry_num != 0:
            n += 1
        return n

    # ---- entries and paths -----------------------------------------------

    def _buffer(self) -> Any:
        """This thread's path buffer."""
        buf = getattr(self._local, "buffer", None)
        if buf is None:
            buf = self._local.buffer = _ffi.new("char[]", _d.PATH_BUF_SIZE)
        return buf

    def _path(self, d: Any, position: int, kind: str, buf: Any) -> Optional[str]:
        off, depth, parent = _d.PATH_WORDS[kind]
        p = self._lib.cmd_path_complete(d.entries, position, d.path_pool, off, depth, parent,
                                        buf, buf + _d.PATH_BUF_SIZE)
        return None if p == _ffi.NULL else _str(p)

    def _entry(self, comp_idx: int, position: int, exact: Optional[bool] = None) -> Entry:
        d = self._descriptors[comp_idx]
        e = d.entries[position]
        buf = self._buffer()
        return Entry(comp_idx + 1, position, e.entry_num, e.cid, e.attr, e.flags,
                     self._path(d, position, "cli", buf), self._path(d, position, "yes", buf),
                     self._path(d, position, "no", buf), self._path(d, position, "readonly", buf), exact)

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
        """The entries of a component's table, in order. Raises LookupError
        at once when there is no such component."""
        number = self._number(comp)
        count = self._entry_count(self._descriptors[number - 1])
        return (self._entry(number - 1, k) for k in range(count))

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
    def _serialised(self, comp_number: Optional[int] = None) -> Iterator[None]:
        """Holds the module's lock while the library runs (with
        cmd_comp_index set to `comp_number` when given), and keeps what the
        library printed meanwhile on this thread."""
        sink: List[bytes] = []
        outer = getattr(_calls, "sink", None)
        _calls.sink = sink
        try:
            with _lock:
                saved_index = self._lib.cmd_comp_index
                try:
                    if comp_number is not None:
                        self._lib.cmd_comp_index = comp_number
                    yield
                finally:
                    self._lib.cmd_comp_index = saved_index
        finally:
            _calls.sink = outer
            text = b"".join(sink).decode("utf-8", "surrogateescape")
            self._local.last_output = text
            if self.messages and text and sys.stdout is not None:
                with contextlib.suppress(OSError, ValueError):
                    sys.stdout.write(text)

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

    def _find(self, data: bytes, number: int) -> List[Tuple[int, int]]:
        cursor = _ffi.new("uint32_t *", 0)
        comp_idx = _ffi.new("int32_t *")
        entry_idx = _ffi.new("int32_t *")
        found = []
        while self._lib.cmdpaths_find_path(number, data, cursor, comp_idx, entry_idx) == 1:
            found.append((comp_idx[0], entry_idx[0]))
        return found

    def find_path(self, path: Union[str, bytes], kind: Union[PathKind, int] = "cli") -> List[Entry]:
        """Every entry whose expanded path of `kind` ("cli", "yes", "no",
        "readonly" or "ro", or 0 to 3 as cmdpaths_find_path numbers them)
        equals `path` byte for byte, in (component, entry) order; [] when
        none does."""
        data = _text(path, "path")
        return [self._entry(c, e) for c, e in self._find(data, _kind_number(kind))]

    def find_ids(self, path: Union[str, bytes], kind: Union[PathKind, int] = "cli") -> Tuple[Ids, ...]:
        """The entries that find_path gives, as their Ids alone (no paths are
        expanded): through path_index(kind), built on the first call."""
        index: Optional[Mapping[str, Tuple[Ids, ...]]] = self._named_indexes.get(kind)
        if index is None:
            index = self.path_index(kind)
        if type(path) is str:
            return index.get(path, ())  # a NUL, which no path holds, finds nothing
        return index.get(_text(path, "path").decode("utf-8", "surrogateescape"), ())

    def path_index(self, kind: Union[PathKind, int] = "cli") -> Mapping[str, Tuple[Ids, ...]]:
        """Every expanded path of `kind` mapped to the Ids of its entries, in
        (component, entry) order, as find_path finds them: a read-only
        mapping, built once per kind (one expansion a path) and then as fast
        as a dict. Paths are str; bytes that are not UTF-8 come as
        surrogate escapes."""
        number = _kind_number(kind)
        index = self._indexes.get(number)
        if index is None:
            # Two threads may both build it: they build the same, and no
            # lock is held that a fork() could leave taken.
            index = self._indexes[number] = self._build_index(_KIND_NAMES[number])
        if isinstance(kind, str):
            self._named_indexes[kind] = index
        return index

    def _build_index(self, kind: str) -> _Index:
        found: Dict[str, List[Ids]] = {}
        buf = self._buffer()
        for comp_idx in range(self._count):
            d = self._descriptors[comp_idx]
            for k in range(self._entry_count(d)):
                path = self._path(d, k, kind, buf)
                if path is not None:
                    e = d.entries[k]
                    found.setdefault(path, []).append(Ids(comp_idx + 1, k, e.cid, e.attr))
        return _Index((p, tuple(ids)) for p, ids in found.items())

    # ---- enumerations ----------------------------------------------------

    def _enum_list(self, attr: int, cid: int, comp: Component_ref) -> List[Tuple[int, str]]:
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
        return items

    @overload
    def enum_name(self, attr: int, value: int, cid: int = 0, comp: Component_ref = None) -> str: ...
    @overload
    def enum_name(self, comp: Component_ref, attr: int, value: int, cid: int = 0) -> str: ...

    def enum_name(self, *args: Any, **kwargs: Any) -> str:
        """enum_name(attr, value, cid=0, comp=None): the name of `value` in
        the enumeration list of attribute `attr` (of command `cid`; `comp`
        for an id with component byte 0xFF), as cmd_enum_get gives it.
        Raises LookupError with the library's text: "unknown enum:<value>",
        "(null:no-enum-table)", "path-not-found", "component does not support
        xml"."""
        attr, value, cid, comp = _enum_arguments("enum_name", "value", args, kwargs)
        attr = _u32(attr, "attr")
        value = _i32(value, "value")
        cid = _i32(cid, "cid")
        number = self._comp_of(attr, comp)
        # The list read from the tables tells a name from an error text; a
        # failed search raises its text here, so that the library prints
        # its message once.
        try:
            items: Optional[List[Tuple[int, str]]] = self._enum_list(attr, cid, comp)
        except LookupError as e:
            if str(e) != "(null:no-enum-table)":
                raise
            items = None
        with self._serialised(number if (attr >> 16) & 0xFF == 0xFF else None):
            text = _str(self._lib.cmd_enum_get(cid, attr, value))
        if items is not None and any(v == value for v, _ in items):
            return text
        raise LookupError(text)

    @overload
    def enum_value(self, attr: int, name: Union[str, bytes], cid: int = 0, comp: Component_ref = None) -> int: ...
    @overload
    def enum_value(self, comp: Component_ref, attr: int, name: Union[str, bytes], cid: int = 0) -> int: ...

    def enum_value(self, *args: Any, **kwargs: Any) -> int:
        """enum_value(attr, name, cid=0, comp=None): the value that the
        enumeration list of attribute `attr` names `name` (the first such
        item). Raises LookupError when the list has no such name, or with
        the library's text when there is no list."""
        attr, name, cid, comp = _enum_arguments("enum_value", "name", args, kwargs)
        wanted = _text(name, "name").decode("utf-8", "surrogateescape")
        for value, item in self._enum_list(attr, cid, comp):
            if item == wanted:
                return value
        raise LookupError(f"unknown enum name:<{wanted}>")

    @overload
    def enum_items(self, attr: int, cid: int = 0, comp: Component_ref = None) -> List[Tuple[int, str]]: ...
    @overload
    def enum_items(self, comp: Component_ref, attr: int, cid: int = 0) -> List[Tuple[int, str]]: ...

    def enum_items(self, *args: Any, **kwargs: Any) -> List[Tuple[int, str]]:
        """enum_items(attr, cid=0, comp=None): the (value, name) items of the
        enumeration list of `attr`, in the list's order."""
        attr, _, cid, comp = _enum_arguments("enum_items", None, args, kwargs)
        return self._enum_list(attr, cid, comp)

    # ---- structured records ----------------------------------------------

    def records(self) -> "Records":
        """A cleared command list of the structured-record collection, whose
        records and path copies the object frees."""
        return Records(self)


def _enum_arguments(call: str, second: Optional[str], args: Tuple[Any, ...],
                    kwargs: Dict[str, Any]) -> Tuple[Any, Any, Any, Any]:
    """(attr, second, cid, comp) of an enumeration call, in this order or
    in the older one, comp first. The older order is told by its first
    argument: a component name, None, or a number whose component byte is
    0, which no attribute id has."""
    first = args[0] if args else None
    old = bool(args) and (first is None or isinstance(first, (str, bytes)) or (
        isinstance(first, int) and not isinstance(first, bool) and (first >> 16) & 0xFF == 0))
    names = ["attr"] + ([second] if second else []) + ["cid", "comp"]
    if old:
        names = ["comp"] + names[:-1]
        warnings.warn(f"{call}(comp, attr, ...) is the older order: give comp= after the other arguments",
                      DeprecationWarning, stacklevel=3)
    if len(args) > len(names):
        raise TypeError(f"{call}() takes at most {len(names)} arguments ({len(args)} given)")
    bound = dict(zip(names, args))
    for k, v in kwargs.items():
        if k not in names:
            raise TypeError(f"{call}() got an unexpected keyword argument {k!r}")
        if k in bound:
            raise TypeError(f"{call}() got multiple values for argument {k!r}")
        bound[k] = v
    for required in ["attr"] + ([second] if second else []):
        if required not in bound:
            raise TypeError(f"{call}() missing required argument {required!r}")
    return bound.get("attr"), bound.get(second) if second else None, bound.get("cid", 0), bound.get("comp")


class Records:
    """A caller's command list of cmd_sr_add_attr: CMD_SR_MAX_COMMANDS
    records, filled by add() and freed with the object (or by close()).
    len() counts the records in use, iteration gives them as Record."""

    def __init__(self, catalogue: Catalogue):
        self._cat = catalogue
        self._list: Any = _ffi.new("cmd_sr_cmd[]", _d.SR_MAX_COMMANDS)

    def __repr__(self) -> str:
        state = "closed" if self._list is None else f"{len(self)} records"
        return f"<cmdpaths.Records of {self._cat.library!r}, {state}>"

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
        return int(out[0])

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
        return sum(1 for _ in self._live())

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

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __del__(self) -> None:
        self.close()
