/* SPDX-License-Identifier: Apache-2.0 */
// The lookups of libcmdpaths, written once over one catalogue's tables and
// the state that they keep: the library runs them over its own tables and
// process-wide state (the constant instance of cmd_paths_library.h), the
// cmdpaths tool over the tables that its reader rebuilt from a library
// file, with state of its own (cmd_paths.cpp and cmd_paths_find.cpp
// compiled again with CMD_PATHS_ENGINE_ONLY, which leaves out the exported
// functions and data).
//
// Every member is named as the library names the object it stands for, so
// the lookups read as they would over the library's globals. An instance
// refers to everything and owns nothing: the tables and the state outlive
// it; the sizing array and the path buffer, allocated on first use, are
// its owner's to release. Private to the library and the tool.
#pragma once

#include "cmd_paths_index.h"
#include "cmd_paths_types.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <pthread.h>
#include <syslog.h>

// The library's exports flatten their member over the constant instance.
// gcc inlines the whole call tree so; clang 14 only the calls written in
// the export. CMD_PATHS_FOLDED marks the members that an export reaches
// further down, so that clang inlines them as well, the instance folds away
// and no lookup reads the tables through it. The tool's build calls them
// as plain functions.
#if defined(__clang__) && !defined(CMD_PATHS_ENGINE_ONLY)
#define CMD_PATHS_FOLDED [[gnu::always_inline]]
#else
#define CMD_PATHS_FOLDED
#endif

namespace cmd_paths_engine {

// cmd_path_complete, as cmd_paths.h describes it.
char *path_complete(const cmd_path_entry *table, int32_t entry_idx, const char *pool, uint32_t off_pos,
                    uint32_t depth_pos, uint32_t parent_pos, char *buf_lo, char *buf_hi);

// What the generated catalogue tells the assembly of one of its tables
// (cmd_paths_index.h): that the pool holds the tails in table order, so a
// tail's length is where the next tail begins (and an ancestor's tail can be
// scanned for its cut a word at a time, within its bytes), and the cli
// piece lengths, so no ancestor's cli tail is scanned at all. Any other
// table gets neither, and is measured and scanned byte by byte.
struct AssemblyAid {
    bool laid_out;
    const uint8_t *cli_pieces;
};

// The aid of component comp_idx's table from the catalogue's piece arrays,
// null where it has none.
[[gnu::always_inline]] inline AssemblyAid aid_in(const uint32_t *piece_units, const uint8_t *piece_lengths,
                                                 int32_t comp_idx) {
    if (!piece_units || !piece_lengths) return {false, nullptr};
    if (uint32_t(comp_idx) >= piece_units[0]) return {false, nullptr};
    const uint32_t at = piece_units[1 + comp_idx];
    if (at == CMD_PIECES_NONE) return {false, nullptr};
    return {true, piece_lengths + at};
}

// Whether entry entry_idx of comp's table has a path of `kind` (0 yes, 1 no,
// 2 readonly, 3 cli) whose expanded text is the n bytes at `path`: what the
// assembly would build with the table's aid, compared piece by piece from
// the end without writing anything. A parent that is not shallower breaks
// the table's invariants: no match.
bool path_is(const comp_info_def &comp, AssemblyAid aid, int32_t entry_idx, int32_t kind, const char *path,
             std::size_t n);

// The first entry position, from `from` on, of comp's table (a walk to its
// terminator) for which path_is holds, or -1.
int32_t first_path_is(const comp_info_def &comp, AssemblyAid aid, int32_t from, int32_t kind, const char *path,
                      std::size_t n);

struct Hit;
struct Found;
struct EnumList;
struct UnitIndex;
struct PathKind;

struct Engine {
    // The tables. The lookup indexes are null where the catalogue has
    // none (the tool's instances): the lookups then scan, and answer alike.
    const comp_info_def *comp_info_table_def;
    const char *const *component_idx_2_name;
    const int32_t &last_component_idx;
    const uint32_t *cmdpaths_search_units;
    const uint16_t *cmdpaths_search_words;
    const uint16_t *cmdpaths_name_index;
    const uint32_t *cmdpaths_path_index;
    const uint32_t *cmdpaths_path_words;
    // The aid of the path assembly, null where the catalogue has none.
    const uint32_t *cmdpaths_piece_units;
    const uint8_t *cmdpaths_piece_lengths;

    // The state (see cmd_paths.cpp): the host's component, the exact flag,
    // the sizing, the shared path buffer and the enumeration text.
    int32_t &cmd_comp_index;
    int32_t &cmd_exact_path_found;
    int32_t &cmd_max_comp_idx;
    int32_t *&cmd_max_entry_idx;
    std::atomic<bool> &sized;
    pthread_mutex_t &sizing_lock;
    std::atomic<char *> &cmd_path_buf;
    char (&cmd_enum_text_buf)[50];

    // Whether the messages for the system log are sent (standard output is
    // written alike), and whether the process's definitions of the
    // exported data are checked to be the library's own.
    bool send_log;
    bool own_data;

    // The exported functions, as cmd_paths.h describes them.
    int32_t find_comp_index_from_name(const char *name, int32_t unused, int32_t *comp_num) const;
    int32_t find_comp_name_from_index(int32_t comp_num, char *buf, uint32_t size) const;
    int32_t cmd_paths_table_sizing() const;
    int32_t cmd_paths_check_bounds(int32_t comp_idx, int32_t entry_idx, const char **err) const;
    const cmd_path_entry *cmd_find_attr(int32_t comp_idx, int32_t cid, uint32_t attr, const char **err) const;
    int32_t cmdpaths_find_path(int32_t kind, const char *path, uint32_t *cursor, int32_t *comp_idx,
                               int32_t *entry_idx) const;
    const char *cmd_xmlpath_get(int32_t cid, uint32_t attr, uint32_t *key_out, uint32_t kind) const;
    const char *cmd_yesPath_get(int32_t cid, uint32_t attr, uint32_t *key_out) const;
    const char *cmd_noPath_get(int32_t cid, uint32_t attr, uint32_t *key_out) const;
    const char *cmd_path_get(int32_t cid, uint32_t attr, uint8_t *is_key) const;
    const char *cmd_path_get_from_entry(int32_t comp_idx, int32_t entry_idx) const;
    void cmd_path_show(int32_t comp_num, int32_t mode) const;
    const char *cmd_enum_get(int32_t cid, uint32_t attr, int32_t value) const;
    int32_t cmd_enum_map_get(int32_t cid, uint32_t attr, int32_t value) const;
    int32_t cmd_sr_add_attr(cmd_sr_cmd *cmd_list, uint32_t attr, uint32_t value, const uint32_t *user_data,
                            int32_t *out) const;

    // The steps of the lookups (cmd_paths.cpp, cmd_paths_find.cpp).
    void set_exact_path_found(int32_t v) const;
    int32_t cmd_attr_to_comp(uint32_t attr) const;
    char *shared_path_buf() const;
    [[gnu::always_inline]] AssemblyAid assembly_aid(int32_t comp_idx) const {
        return aid_in(cmdpaths_piece_units, cmdpaths_piece_lengths, comp_idx);
    }
    AssemblyAid aid_of_table(const cmd_path_entry *table, int32_t entry_idx, const char *pool) const;
    char *complete_in(int32_t comp_idx, int32_t entry_idx, const PathKind &kind, char *lo, char *hi) const;
    Hit find_attr(int32_t comp_idx, int32_t cid, uint32_t attr, const char **err) const;
    Found find_by_attr(int32_t cid, uint32_t attr) const;
    EnumList enum_list(int32_t cid, uint32_t attr, int32_t value) const;
    bool record_of(const cmd_sr_cmd &rec, uint32_t head_attr, int32_t comp_idx, int32_t comp_num,
                   int32_t head) const;
    bool in_bounds(int32_t comp_idx, int32_t entry_idx) const;
    UnitIndex unit_index(int32_t comp_idx) const;
    Hit find_indexed(const cmd_path_entry *table, UnitIndex index, int32_t comp_idx, int32_t cid, uint32_t key) const;
    Hit find_scanned(const cmd_path_entry *table, int32_t comp_idx, int32_t cid, uint32_t key) const;
    int32_t name_position(const char *name) const;
    int32_t find_path_indexed(int32_t kind, const char *path, uint32_t *cursor, int32_t *comp_idx,
                              int32_t *entry_idx) const;
    int32_t find_path_scanned(int32_t kind, const char *path, uint32_t *cursor, int32_t *comp_idx,
                              int32_t *entry_idx) const;
    void require_own_data() const;

    // The system log, when this instance sends to it.
    template <class... Args>
    [[gnu::always_inline]] void syslog(int priority, const char *format, Args... args) const
    {
        if (send_log)
            ::syslog(priority, format, args...);
    }
};

} // namespace cmd_paths_engine
