// SPDX-License-Identifier: Apache-2.0
// One unit of 10003 entries, for the search's reach of 10000 records. Entry
// k has the cli path "/@/show/entry/<k, five digits>", so a path tells which
// entry was found. Attribute 0x010001 stands at positions 3 (command id 2)
// and 10000 (command id 4), 0x010002 at 9999 (command id 4), 0x010003 at
// 10001 (command id 2); every other entry has an attribute of its own.
#include <array>
#include <string_view>

#include "cmd_paths.h"
#include "fixture_tables.h"

namespace {
constexpr int entry_count = 10003;
constexpr int tail_size = sizeof "/@/show/entry/00000";

constexpr auto make_pool() {
    std::array<char, 1 + entry_count * tail_size> pool{};
    pool[0] = '^';
    for (int k = 0; k < entry_count; ++k) {
        char *p = pool.data() + 1 + k * tail_size;
        for (char c : std::string_view("/@/show/entry/")) *p++ = c;
        for (int d = 4, v = k; d >= 0; --d, v /= 10) p[d] = char('0' + v % 10);
    }
    return pool;
}
constexpr auto pool = make_pool();

constexpr cmd_path_entry entry(int k) {
    uint32_t attr = 0x11010000u | uint32_t(16 + k);
    int32_t cid = 2;
    if (k == 3) attr = 0x11010001;
    if (k == 9999) {
        attr = 0x11010002;
        cid = 4;
    }
    if (k == 10000) {
        attr = 0x11010001;
        cid = 4;
    }
    if (k == 10001) attr = 0x11010003;
    const bool head = k == 0 || k == 9999 || k == 10001;
    return {k + 1, attr, cid, uint32_t(1 + k * tail_size), 0, 0, 0, head ? CMD_ENTRY_HEAD : 0u,
            0, 0, 0, 0, 0, 0, 0, 0, 0};
}
constexpr auto make_entries() {
    std::array<cmd_path_entry, entry_count + 1> t{};
    for (int k = 0; k < entry_count; ++k) t[size_t(k)] = entry(k);
    return t;
}
constexpr auto entries = make_entries();
} // namespace

extern "C" {
FIXTURE_INFO_TABLE(counters);

constexpr int32_t last_component_idx = 2;
constexpr const char *component_idx_2_name[] = {"zero", "counters"};
constexpr comp_info_def comp_info_table_def[] = {
    fixture::unit(1, entries.data(), counters_command_info_table, pool.data()),
    {}};
}
