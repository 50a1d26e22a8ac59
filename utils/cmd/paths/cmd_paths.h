/* SPDX-License-Identifier: Apache-2.0 */
/* libcmdpaths: lookups over the constant command catalogue.
 *
 * Given a command id and an attribute id the library returns the attribute's
 * cli, yes, no or readonly path, names its enumeration values, gathers values
 * into per-command records, translates component names and numbers, and
 * dumps a component's table.
 *
 * Threads. Once the catalogue is sized no call takes a lock; until then
 * cmd_paths_table_sizing, which the lookups over a unit's tables call
 * first, takes one. Two process-wide objects are written without synchronisation:
 * - the shared path buffer, written by every call marked "Writes the shared
 *   path buffer": each such call overwrites the path that an earlier one
 *   returned, so a caller copies a path before its next such call;
 * - the enumeration text, written by cmd_enum_get.
 * cmd_exact_path_found is stored by every call that searches an entry; the
 * store is atomic, so searches may run at the same time, but the flag tells
 * of the last search of any thread: a caller that reads it serialises its
 * searches with the others.
 * Calls marked "Any thread" read only constant data and state that is set
 * once, safely: they may run at the same time as any call. Every other call
 * must not run at the same time as another call that writes or reads the
 * same object; the host serialises them and copies what it keeps. The host
 * also must not change cmd_comp_index while a lookup of another thread may
 * read it. Everything returned that is not in the path buffer or the
 * enumeration text points into constant data.
 *
 * Pointer arguments must not be null unless their comment says "or null". */
#ifndef CMD_PATHS_H
#define CMD_PATHS_H

#include "cmd_paths_types.h"

/* The release of libcmdpaths that this header comes with. The SONAME's
 * number is the major version: hosts built against one major version run
 * with every later release of it. */
#define CMDPATHS_VERSION_MAJOR 0
#define CMDPATHS_VERSION_MINOR 3
#define CMDPATHS_VERSION_PATCH 0

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define CMD_PATHS_API __attribute__((visibility("default")))
#else
#define CMD_PATHS_API
#endif

/* Exported data, whose size grows with every catalogue release. A host must
 * never hold a copy of it sized when the host was linked (a copy
 * relocation): it would read and write its copy, which the library does not
 * see, and an upgraded library would outgrow it.
 * - Inside the library the data is protected: the library binds to its own
 *   tables.
 * - A host compiled by GCC or clang declares it as a weak reference, which
 *   position-independent code (-fPIE, the toolchains' default, or -fPIC)
 *   reaches through the global offset table, so no copy is made. So do
 *   64-bit ARM and PowerPC code built without it; on the other targets code
 *   built without it would copy, and this header refuses to compile it.
 * - A host that declares the data itself, or was linked against a release
 *   that let it copy, is refused: on x86 by the linker ("copy relocation
 *   against non-copyable protected symbol") or the loader, elsewhere by the
 *   library at its first call, which ends the process with a message that
 *   names the copied object. A host that reads the data before its first
 *   call may fail before that.
 * Weak references alone would let the linker's --as-needed drop the
 * library; the anchor below keeps it needed.
 * A host reaches a unit's command info table through its descriptor,
 * comp_info_table_def[index].info_table (null for a component without
 * tables), and does not declare `<unit>_command_info_table` itself. One that
 * does declares it with CMD_PATHS_DATA and tests its address for null: the
 * reference is weak, so a misspelt name, or a library without that unit,
 * still links and leaves the address null. */
#if defined(__GNUC__) && !defined(CMD_PATHS_BUILDING_LIBRARY) && !defined(CMD_PATHS_DLOPEN) && \
    !defined(__PIC__) && !defined(__aarch64__) && !defined(__powerpc64__)
#error "a host of libcmdpaths is built as position-independent code (-fPIE, or -fPIC): without it this target's code copies the library's tables"
#endif
#if defined(CMD_PATHS_BUILDING_LIBRARY) && defined(__GNUC__)
#define CMD_PATHS_DATA __attribute__((visibility("protected")))
#elif defined(__GNUC__)
#define CMD_PATHS_DATA __attribute__((visibility("default"), weak))
#endif
#ifndef CMD_PATHS_DATA
#define CMD_PATHS_DATA CMD_PATHS_API
#endif

/* ---- The registry (generated with the catalogue) ------------------------ */

/* Descriptors by component index (number - 1), ended by an all-zero one. */
CMD_PATHS_DATA extern const comp_info_def comp_info_table_def[];
/* Component names by number; position 0 is a placeholder of no component. */
CMD_PATHS_DATA extern const char *const component_idx_2_name[];
/* Number of names in component_idx_2_name, placeholder included. */
CMD_PATHS_DATA extern const int32_t last_component_idx;

/* Set by the host: the component number that attribute ids with component
 * byte 0xFF belong to. It starts at 0, no component: a lookup of such an id
 * then fails through the bounds check, which logs the bad component; -1,
 * also none, makes it fail silently. The library only reads it, at every
 * lookup of such an id. */
CMD_PATHS_DATA extern int32_t cmd_comp_index;
/* Written by every entry search: 1 when the entry found counts as exact.
 * It tells about the last search of the process, whichever thread made it. */
CMD_PATHS_DATA extern int32_t cmd_exact_path_found;

/* ---- Component names ---------------------------------------------------- */

/* Looks `name` up among the component names (the placeholder included).
 * Returns 1 and stores its number in *comp_num, or 0 (and logs at debug
 * priority) when no name equals it. `unused` is ignored.
 * Any thread. `name` (NUL-terminated) and `comp_num` must not be null. */
CMD_PATHS_API int32_t find_comp_index_from_name(const char *name, int32_t unused,
                                                int32_t *comp_num);

/* Copies the name of component `comp_num` into buf, strncpy-style: at most
 * `size` bytes, NUL-padded, unterminated when the name is `size` long or
 * longer. Returns 1, or 0 (buf untouched, critical log) for a number out of
 * range.
 * Any thread. `buf` must not be null and must hold `size` bytes. */
CMD_PATHS_API int32_t find_comp_name_from_index(int32_t comp_num, char *buf, uint32_t size);

/* ---- Sizing and bounds -------------------------------------------------- */

/* Sizes the catalogue once per process. Returns 1 when it is sized, 0 when
 * a table has no terminator in reach or memory ran out.
 * Any thread: concurrent first callers size once, and none of them sees the
 * sizing half done. */
CMD_PATHS_API int32_t cmd_paths_table_sizing(void);

#if defined(__GNUC__) && !defined(CMD_PATHS_BUILDING_LIBRARY) && !defined(CMD_PATHS_DLOPEN)
/* A strong reference into the library from every program that includes this
 * header, so that it stays needed when it reads the data alone. A host that
 * loads the library with dlopen() and does not link it defines
 * CMD_PATHS_DLOPEN before the include: the header then refers to nothing in
 * the library, and the host reaches its functions and data by dlsym(). */
static int32_t (*const cmd_paths_anchor)(void) __attribute__((used, unused)) =
    cmd_paths_table_sizing;
#endif

/* Checks a component index and entry index (both 0-based), sizing first.
 * Returns 1 when both are valid; else 0 after printing or logging why and,
 * when err is not null, storing a constant error text in *err.
 * Any thread. `err` or null. */
CMD_PATHS_API int32_t cmd_paths_check_bounds(int32_t comp_idx, int32_t entry_idx,
                                             const char **err);

/* ---- Entry search ------------------------------------------------------- */

/* Finds the entry of `attr` (low 24 bits) in component `comp_idx`, preferring
 * one of command `cid`. Returns a pointer into the constant entry table, or
 * null with "path-not-found" or "component does not support xml" in *err
 * (when err is not null). Sets cmd_exact_path_found (see Threads above).
 * Any thread. `err` or null. */
CMD_PATHS_API const cmd_path_entry *cmd_find_attr(int32_t comp_idx, int32_t cid, uint32_t attr,
                                                  const char **err);

/* ---- Reverse lookup (this project's extension) ------------------------- */

/* Finds the entries whose expanded path of `kind` equals `path`.
 * kind: 0 yes, 1 no, 2 readonly (as cmd_xmlpath_get numbers them), 3 cli.
 * Matches come in the order (component number, entry position). *cursor is 0 for
 * the first call and is advanced by each call; returns 1 and stores the
 * component index (number - 1) and the entry position of the next match, or
 * 0 when there is none left (or when kind or path is invalid).
 * Any thread. `path`, `cursor`, `comp_idx` and `entry_idx` must not be null.
 *
 * Every entry of a table is found, also those past its 10000th, which
 * cmd_find_attr never reaches. The host reads the entry's cid and attr from
 * comp_info_table_def[*comp_idx].entries[*entry_idx]. Paths compare byte for
 * byte; the cursor means nothing but to the same path and kind. Nothing is
 * written but *cursor, *comp_idx and *entry_idx. */
CMD_PATHS_API int32_t cmdpaths_find_path(int32_t kind, const char *path, uint32_t *cursor,
                                         int32_t *comp_idx, int32_t *entry_idx);

/* ---- Messages (this project's extension) -------------------------------- */

/* Where the library's standard-output messages go instead of standard
 * output: the bounds check's "cmd_path_get: ..." lines, "enum_get failed:
 * ...", "too many attr", "too many commands", and cmd_path_show's lines and
 * its "no table". `write` receives each message as one text of `len` bytes,
 * exactly the bytes that standard output would receive (a line with its
 * newline; "no table" without one), NUL-terminated at text[len]; the text
 * lives until `write` returns. A null `write` discards the messages. */
typedef struct cmdpaths_output {
    void (*write)(void *ctx, const char *text, size_t len);
    void *ctx;
} cmdpaths_output;

/* Installs `output` for the whole process, or with null restores standard
 * output, the default. Returns the output installed before (null: standard
 * output). The system-log messages go to the system log either way.
 * Any thread, and any time: `write` is called on the thread whose call
 * prints, before that call returns, with no lock of the library held, so
 * it may call the library (but during cmd_path_show only functions marked
 * "Any thread"). A call already printing when another thread replaces the
 * output may still write to the one it found: the host keeps *output and
 * its ctx unchanged and valid until no call can still be using them (for
 * the life of the process, or until the threads that call the library have
 * stopped). A child made by fork() keeps the parent's output; nothing is
 * locked that the child could find held. `output` or null. */
CMD_PATHS_API const cmdpaths_output *cmdpaths_set_output(const cmdpaths_output *output);

/* ---- Path assembly ------------------------------------------------------ */

/* Expands one compressed path of entry `entry_idx` into [buf_lo, buf_hi),
 * ending with its NUL on buf_hi[-1]. off_pos, depth_pos and parent_pos are
 * the byte positions of the path kind's words in a cmd_path_entry (12/16/20
 * cli, 32/36/40 yes, 44/48/52 no, 56/60/64 readonly). Returns the path's
 * first character, "!" when the tail does not fit, '@' and the path's end
 * when a prefix does not fit, or null when the entry has no such path. The
 * buffer must hold at least two bytes.
 * Any thread, as long as no other call writes the same buffer: it writes
 * only [buf_lo, buf_hi). `table`, `pool`, `buf_lo` and `buf_hi` must not be
 * null, and `entry_idx` must name an entry of `table`. */
CMD_PATHS_API char *cmd_path_complete(const cmd_path_entry *table, int32_t entry_idx,
                                      const char *pool, uint32_t off_pos, uint32_t depth_pos,
                                      uint32_t parent_pos, char *buf_lo, char *buf_hi);

/* ---- Path getters (results in the shared buffer) ------------------------ */

/* Path of (cid, attr): kind 0 yes, 1 no, 2 readonly, any other cli. Stores
 * the entry's key nibble in *key_out when given. Returns the path, valid
 * until the next call that writes the shared path buffer, or null on any
 * failure.
 * Writes the shared path buffer and cmd_exact_path_found. `key_out` or
 * null. */
CMD_PATHS_API const char *cmd_xmlpath_get(int32_t cid, uint32_t attr, uint32_t *key_out,
                                          uint32_t kind);
/* cmd_xmlpath_get with kind 0 (yes path); the same threads, writes and
 * arguments. */
CMD_PATHS_API const char *cmd_yesPath_get(int32_t cid, uint32_t attr, uint32_t *key_out);
/* cmd_xmlpath_get with kind 1 (no path); the same threads, writes and
 * arguments. */
CMD_PATHS_API const char *cmd_noPath_get(int32_t cid, uint32_t attr, uint32_t *key_out);

/* Cli path of (cid, attr); *is_key, when given, receives 1 for a key entry.
 * Returns the path, the search's error text when no entry is found, or null
 * when the id names no component, memory ran out or the path is missing.
 * Writes the shared path buffer and cmd_exact_path_found. `is_key` or
 * null. */
CMD_PATHS_API const char *cmd_path_get(int32_t cid, uint32_t attr, uint8_t *is_key);

/* Cli path of the entry at `entry_idx` of component `comp_idx`, unchecked:
 * the caller passes a valid component and a position up to its table's
 * terminator, which yields null. Null also for an absent table (whose entry 0
 * passes the bounds check) and when memory ran out.
 * Writes the shared path buffer. */
CMD_PATHS_API const char *cmd_path_get_from_entry(int32_t comp_idx, int32_t entry_idx);

/* ---- Table dump --------------------------------------------------------- */

/* Prints the table of component number `comp_num` on standard output, one
 * line per path: mode 0 cli, 1 yes and no, 2 yes, 3 no, 4 readonly; other
 * modes print nothing. Prints "no table" (no newline) for a component out of
 * range, absent or empty.
 * Writes the shared path buffer. */
CMD_PATHS_API void cmd_path_show(int32_t comp_num, int32_t mode);

/* ---- Enumerations ------------------------------------------------------- */

/* Name of `value` in the enumeration list of (cid, attr): a pointer into the
 * constant name pool; "unknown enum:<value>" in a static buffer rewritten by
 * the next such call; or a constant error text. Never null.
 * Writes the enumeration text and cmd_exact_path_found. */
CMD_PATHS_API const char *cmd_enum_get(int32_t cid, uint32_t attr, int32_t value);

/* Returns 0 when `value` equals an item of the list of (cid, attr), -1 when
 * it does not or the lookup fails.
 * Any thread: sets cmd_exact_path_found, and reads neither the path buffer
 * nor the enumeration text. */
CMD_PATHS_API int32_t cmd_enum_map_get(int32_t cid, uint32_t attr, int32_t value);

/* ---- Structured-record collection --------------------------------------- */

/* Stores (attr, value) in the record of attr's command in cmd_list, an
 * array of CMD_SR_MAX_COMMANDS records that the caller cleared, creating
 * the record (slot array and path copies, owned by the caller) on the
 * command's first value. user_data, when given, is two words copied into
 * the record. Returns 0 with *out = 0 (existing record), the command's key
 * count (new record at position 0) or -1 (new record later); -1 with
 * *out = 0 on failure, the list unchanged. A record in use holds what an
 * earlier call made; a copy of the list (slots and paths copied) serves as
 * the list does.
 * Writes the shared path buffer when it creates a record, overwriting a path
 * that a getter returned earlier, and cmd_exact_path_found; writes the
 * caller's list, which one thread uses at a time. `cmd_list` and `out` must
 * not be null; `user_data` or null. */
CMD_PATHS_API int32_t cmd_sr_add_attr(cmd_sr_cmd *cmd_list, uint32_t attr, uint32_t value,
                                      const uint32_t *user_data, int32_t *out);

#ifdef __cplusplus
}
#endif

#endif
