/* SPDX-License-Identifier: Apache-2.0 */
// Helpers for writing fixture catalogues as constant data: the placeholder
// tables of units without commands or lists, descriptor rows, exported
// command info tables, path pools laid out by tail, and long registry
// arrays written out by macro.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cmd_paths.h"

namespace fixture {

// The placeholders of a unit without enumeration lists: item 0, the
// terminator, and a pool holding "dummy".
inline constexpr cmd_enum_item no_enum_table[] = {{0, 0}, {0, 0}};
inline constexpr char no_enum_pool[] = "^dummy";
// The foreign-attribute index of a unit without foreign attributes.
inline constexpr cmd_foreign_ref no_foreign_index[] = {{0, 0, 0, 0}};
// The tables of a unit without commands: the terminator entry alone and a
// path pool holding "/dummy".
inline constexpr cmd_path_entry empty_entries[] = {{}};
inline constexpr char empty_path_pool[] = "^/dummy";

// The lists of a unit; the placeholders stand for those it lacks.
struct Lists {
    const cmd_enum_item *enum_table = no_enum_table;
    const char *enum_pool = no_enum_pool;
    const cmd_foreign_ref *foreign_index = no_foreign_index;
};

// The descriptor rows of a unit, of a unit without commands and of a
// component without tables.
constexpr comp_info_def unit(int32_t comp_num, const cmd_path_entry *entries,
                             const cmd_info_item *info_table, const char *path_pool,
                             Lists lists = {}) {
    return {comp_num, entries, info_table, path_pool, lists.enum_table, lists.enum_pool,
            lists.foreign_index};
}
constexpr comp_info_def empty_unit(int32_t comp_num, const cmd_info_item *info_table) {
    return unit(comp_num, empty_entries, info_table, empty_path_pool);
}
constexpr comp_info_def absent_unit(int32_t comp_num) {
    return {comp_num, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
}

// The entries of one command (command id 2) of Count entries, every one
// with id `attr` and the tail at offset 1, then the terminator: a table
// whose length is all that matters.
template <int Count>
constexpr std::array<cmd_path_entry, Count + 1> one_command(uint32_t attr) {
    std::array<cmd_path_entry, Count + 1> t{};
    for (int k = 0; k < Count; ++k)
        t[std::size_t(k)] = {k + 1, attr, 2, 1, 0, 0, 0, k == 0 ? CMD_ENTRY_HEAD : 0u,
                             0, 0, 0, 0, 0, 0, 0, 0, 0};
    return t;
}

// Appends NUL-ended tails to a pool after its '^'. It only counts while
// `text` is null, so that one layout function both sizes and fills a pool.
struct PoolWriter {
    char *text;
    uint32_t end = 1;

    constexpr void put(char c) {
        if (text) text[end] = c;
        ++end;
    }
    // Appends a tail: `before`, `n` in three digits and `after`, or `s`
    // alone. Returns the tail's offset.
    constexpr uint32_t add(std::string_view before, unsigned n, std::string_view after = {}) {
        const uint32_t off = end;
        for (char c : before) put(c);
        put(char('0' + n / 100 % 10));
        put(char('0' + n / 10 % 10));
        put(char('0' + n % 10));
        for (char c : after) put(c);
        put('\0');
        return off;
    }
    constexpr uint32_t add(std::string_view s) {
        const uint32_t off = end;
        for (char c : s) put(c);
        put('\0');
        return off;
    }
};

// Offset of the n-th tail (0-based) of a path pool laid out as '^' followed
// by NUL-ended tails, so that entries name their tails by number.
template <std::size_t N>
constexpr uint32_t tail(const char (&pool)[N], int n) {
    uint32_t off = 1;
    for (; n > 0; --n) {
        while (pool[off] != '\0') ++off;
        ++off;
    }
    if (off >= N - 1) throw "the pool has no such tail";
    return off;
}

// Names "u00000" to "u<Count - 1>" for the filler components of long
// registries; name(n) stays valid as a constant pointer.
template <int Count>
struct FillerNames {
    static constexpr int width = 7;
    char text[Count * width]{};
    constexpr FillerNames() {
        for (int n = 0; n < Count; ++n) {
            char *p = text + n * width;
            p[0] = 'u';
            for (int d = 5, v = n; d >= 1; --d, v /= 10) p[d] = char('0' + v % 10);
        }
    }
    constexpr const char *name(int n) const { return text + n * width; }
};

} // namespace fixture

// FIXTURE_INFO_TABLE(unit, blocks...) defines the exported command info
// table <unit>_command_info_table, inside extern "C": the blocks given,
// then the terminator.
#define FIXTURE_INFO_TABLE(unit, ...)                                                        \
    CMD_PATHS_DATA extern const cmd_info_item unit##_command_info_table[];                    \
    constexpr cmd_info_item unit##_command_info_table[] = {__VA_ARGS__ __VA_OPT__(, ){0, 0}}

// FIXTURE_REPEAT_<n>(f, i) expands to f(i), f(i + 1), ..., f(i + n - 1): the
// elements of an exported registry array, which must stay a plain array.
#define FIXTURE_REPEAT_10(f, i)                                                              \
    f((i) + 0), f((i) + 1), f((i) + 2), f((i) + 3), f((i) + 4), f((i) + 5), f((i) + 6),      \
        f((i) + 7), f((i) + 8), f((i) + 9)
#define FIXTURE_REPEAT_100(f, i)                                                             \
    FIXTURE_REPEAT_10(f, (i) + 0), FIXTURE_REPEAT_10(f, (i) + 10),                           \
        FIXTURE_REPEAT_10(f, (i) + 20), FIXTURE_REPEAT_10(f, (i) + 30),                      \
        FIXTURE_REPEAT_10(f, (i) + 40), FIXTURE_REPEAT_10(f, (i) + 50),                      \
        FIXTURE_REPEAT_10(f, (i) + 60), FIXTURE_REPEAT_10(f, (i) + 70),                      \
        FIXTURE_REPEAT_10(f, (i) + 80), FIXTURE_REPEAT_10(f, (i) + 90)
#define FIXTURE_REPEAT_1000(f, i)                                                            \
    FIXTURE_REPEAT_100(f, (i) + 0), FIXTURE_REPEAT_100(f, (i) + 100),                        \
        FIXTURE_REPEAT_100(f, (i) + 200), FIXTURE_REPEAT_100(f, (i) + 300),                  \
        FIXTURE_REPEAT_100(f, (i) + 400), FIXTURE_REPEAT_100(f, (i) + 500),                  \
        FIXTURE_REPEAT_100(f, (i) + 600), FIXTURE_REPEAT_100(f, (i) + 700),                  \
        FIXTURE_REPEAT_100(f, (i) + 800), FIXTURE_REPEAT_100(f, (i) + 900)
#define FIXTURE_REPEAT_10000(f, i)                                                           \
    FIXTURE_REPEAT_1000(f, (i) + 0), FIXTURE_REPEAT_1000(f, (i) + 1000),                     \
        FIXTURE_REPEAT_1000(f, (i) + 2000), FIXTURE_REPEAT_1000(f, (i) + 3000),              \
        FIXTURE_REPEAT_1000(f, (i) + 4000), FIXTURE_REPEAT_1000(f, (i) + 5000),              \
        FIXTURE_REPEAT_1000(f, (i) + 6000), FIXTURE_REPEAT_1000(f, (i) + 7000),              \
        FIXTURE_REPEAT_1000(f, (i) + 8000), FIXTURE_REPEAT_1000(f, (i) + 9000)
