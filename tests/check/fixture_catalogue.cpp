// SPDX-License-Identifier: Apache-2.0
#include "fixture_catalogue.h"

namespace fixture {

// Lays strings out the way the tables address them: the marker takes offset 0, so the first string
// starts at 1 and offset 0 stays free to mean no string. Each string carries its own NUL. With an
// empty list the result is the marker alone, ended by the terminator std::string keeps.
std::string pool(std::initializer_list<std::string_view> strings) {
    std::string out = "^";
    for (std::string_view s : strings)
        out.append(s).push_back('\0');
    return out;
}

// Rebuilds the pointer arrays behind view from names and units. They borrow addresses from those
// containers instead of copying tables, so fill both first and call this again after a change, or
// view can keep pointers to moved or freed storage. Clearing both arrays makes repeated calls
// harmless.
void Catalogue::build() {
    name_ptrs.clear();
    for (const std::string &n : names)
        name_ptrs.push_back(n.c_str());
    descriptors.clear();
    // Numbering starts at 1 because names[0] is the placeholder and gets no descriptor. Component
    // n therefore lands at descriptors[n - 1], and a unit whose number lies outside names is not
    // picked up.
    for (int32_t n = 1; n < static_cast<int32_t>(names.size()); ++n) {
        auto it = units.find(n);
        // A name without a unit still takes its place, with null tables, so the descriptors after
        // it keep their positions.
        if (it == units.end()) {
            descriptors.push_back({n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
            continue;
        }
        // This has to be a reference: the descriptor keeps addresses inside the unit, and those of
        // a local copy would dangle after this pass of the loop.
        const Unit &u = it->second;
        descriptors.push_back({n, u.entries.data(), u.info_table.data(), u.path_pool.c_str(),
                               u.enum_table.data(), u.enum_pool.c_str(), u.foreign_index.data()});
    }
    // The zeroed descriptor ends the array, since view gets no descriptor count. It is added
    // before data() is read below, because growth may move the array.
    descriptors.push_back({});
    view.descriptors = descriptors.data();
    view.names = name_ptrs.data();
    // The count includes the placeholder, so six names go with five descriptors and the
    // terminator.
    view.name_count = static_cast<int32_t>(names.size());
}

namespace {

// Short aliases keep a table row on one line. H marks the first entry of a command, even where the
// command id repeats: entries 4 and 5 of lacp_unit share id 6 and both carry it.
constexpr uint32_t H = CMD_ENTRY_HEAD, M = CMD_ENTRY_MODE, K = CMD_ENTRY_KEY, R = CMD_ENTRY_MARK;

// Gives a unit without commands in two forms. Both hold just the zeroed end entry and zero rows in
// the index and info tables; the dummy form adds one string to each pool and a second enumeration
// row, while the bare form has pools of only the marker.
Unit empty_unit(bool dummy) {
    return {{{}},
            dummy ? pool({"/dummy"}) : pool({}),
            dummy ? std::vector<cmd_enum_item>{{0, 0}, {0, 0}} : std::vector<cmd_enum_item>{{0, 0}},
            dummy ? pool({"dummy"}) : pool({}),
            {{0, 0, 0, 0}},
            {{0, 0}}};
}

// A unit with cli paths only: the yes, no and readonly offsets are 0 throughout. Entry 2 stores
// just a tail and borrows its beginning from entry 1, through depth 2 and parent 0.
Unit shared_unit() {
    Unit u;
    // entry_num, attr, cid, cli (off, depth, parent), enum_idx, flags, yes, no, readonly
    u.entries = {
        {1, 0x11030001, 0, 1, 0, 0, 0, H | M | K, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {2, 0x11030002, 0, 35, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {3, 0x11030003, 102, 41, 0, 0, 0, H, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {4, 0x01030004, 100, 63, 0, 0, 0, H, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {}};
    // The cli offsets above are counted by hand from this list. The first string is 33 characters
    // long, so the next starts at 1 + 33 + 1 = 35, then come 41 and 63. Changing a length shifts
    // each later offset.
    u.path_pool = pool({"@/configure/interface@/switchport", "/name", "@show/vlan/id/vlan-id",
                        "/@/show/vlan/brief"});
    u.enum_table = {{0, 0}};
    u.enum_pool = pool({"dummy"});
    u.foreign_index = {{0, 0, 0, 0}};
    u.info_table = {{0, 0}};
    return u;
}

// Expanded paths, entry by entry (number: cid):
//  1: 2   cli /configure/interface@/lacp/port-priority/port-pri
//         yes /configure/interface/ethernet/__XML__MODE_if-ethernet/lacp/port-priority/port-pri/__XML__PARAM_value
//         no  /configure/interface/ethernet/__XML__MODE_if-ethernet/no/lacp/port-priority/port-pri/__XML__PARAM_value
//  2: 2   cli as entry 1 (empty tail)
//  3: 4   cli /configure@/lacp/system/sys-name@/configure/lacp-sys
//         yes /configure/__XML__MODE__exec_configure/lacp/system/sys-name/__XML__PARAM_value
//  4: 6   cli /@/clear/lacp/counters/interface/if0
//  5: 6   cli /@/show/lacp/system-identifier/__readonly__/system-priority
//         yes /show/lacp/system-identifier/__XML__OPT_Cmd_show_lacp_sysid___readonly__/__readonly__/system-priority
//         ro  /__readonly__/system-priority
//  6: 6   the same three with system-mac; enumeration list 1
//  7: 8   cli /@/show/lacp/interface/if0
//  8: 10  cli /@/show/lacp/neighbor/__readonly__/TABLE_nbr/partner
//         yes /show/lacp/neighbor/__XML__OPT_Cmd_show_lacp_nbr___readonly__/__readonly__/TABLE_nbr/ROW_nbr/partner
//         ro  /__readonly__/TABLE_nbr/ROW_nbr/partner
//  9: 10  the same three with 1K-blocks, __XML__DIGIT1K-blocks, __DIGIT__1K-blocks
// 10: 12  cli /@/show/lacp/module/__readonly__/state
//         yes /show/lacp/module/__XML__OPT_Cmd_show_lacp_module___readonly__/__readonly__/TABLE_module/ROW_module@/state
//         ro  /__readonly__/TABLE_module/ROW_module/state; enumeration list 5
// 11: 12  cli /@/test/lacp/ping
Unit lacp_unit() {
    // A path is the first depth components of the parent's path of the same kind, followed by the
    // string at its offset. The parent is a zero-based row, one less than the entry number. Entry
    // 6 has cli 606, 5, 4: five components of entry 5 give
    // /@/show/lacp/system-identifier/__readonly__, and /system-mac follows.
    Unit u;
    // Entries 1, 8 and 9 have negative numbers, and theirs are the attributes that foreign_index
    // lists below. Keep the sign and those rows in step.
    u.entries = {
        {-1, 0x11058001, 2, 1, 0, 0, 0, H, 51, 0, 0, 152, 0, 0, 0, 0, 0},
        {2, 0x14050002, 2, 256, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {3, 0x30050003, 4, 257, 0, 0, 0, H | M | K, 310, 1, 0, 0, 0, 0, 0, 0, 0},
        {4, 0x01050004, 6, 379, 0, 0, 0, H, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {5, 0x30050005, 6, 416, 1, 3, 0, H, 474, 0, 0, 0, 0, 0, 576, 0, 0},
        {6, 0x02050006, 6, 606, 5, 4, 1, R, 618, 5, 4, 0, 0, 0, 630, 1, 4},
        {7, 0x01050007, 8, 642, 3, 4, 0, H, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {-8, 0x11058008, 10, 657, 3, 4, 0, H | K, 698, 2, 4, 0, 0, 0, 789, 1, 4},
        {-9, 0x11058009, 10, 816, 6, 7, 0, R, 827, 7, 7, 0, 0, 0, 850, 3, 7},
        {10, 0x0205000a, 12, 870, 3, 4, 5, H, 897, 2, 4, 0, 0, 0, 994, 1, 4},
        {11, 0x0105000b, 12, 1025, 1, 3, 0, H, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {}};
    // Strings stand in entry order, cli, yes, no, readonly, and equal tails are not merged:
    // /system-mac is stored at 606, 618 and 630, once for each path of entry 6. The empty string
    // at 256 is a real tail, which lets entry 2 repeat entry 1's whole cli path.
    u.path_pool = pool({
        "/configure/interface@/lacp/port-priority/port-pri",
        "/configure/interface/ethernet/__XML__MODE_if-ethernet/lacp/port-priority/port-pri/"
        "__XML__PARAM_value",
        "/configure/interface/ethernet/__XML__MODE_if-ethernet/no/lacp/port-priority/port-pri/"
        "__XML__PARAM_value",
        "",
        "/configure@/lacp/system/sys-name@/configure/lacp-sys",
        "/__XML__MODE__exec_configure/lacp/system/sys-name/__XML__PARAM_value",
        "/@/clear/lacp/counters/interface/if0",
        "/show/lacp/system-identifier/__readonly__/system-priority",
        "/show/lacp/system-identifier/__XML__OPT_Cmd_show_lacp_sysid___readonly__/__readonly__/"
        "system-priority",
        "/__readonly__/system-priority",
        "/system-mac",
        "/system-mac",
        "/system-mac",
        "/interface/if0",
        "/neighbor/__readonly__/TABLE_nbr/partner",
        "/neighbor/__XML__OPT_Cmd_show_lacp_nbr___readonly__/__readonly__/TABLE_nbr/ROW_nbr/partner",
        "/TABLE_nbr/ROW_nbr/partner",
        "/1K-blocks",
        "/__XML__DIGIT1K-blocks",
        "/__DIGIT__1K-blocks",
        "/module/__readonly__/state",
        "/module/__XML__OPT_Cmd_show_lacp_module___readonly__/__readonly__/TABLE_module/ROW_module@/"
        "state",
        "/TABLE_module/ROW_module/state",
        "/test/lacp/ping",
    });
    // An entry's enum_idx is the row where its list starts, and 0 means no list. List 1 is rows 1
    // to 3 and list 5 is rows 5 and 6. A value of 0 alone does not end a list, as none and
    // disabled both have it; the end row has name offset 0 too.
    u.enum_table = {{0, 0}, {0, 1}, {1, 6}, {2, 11}, {0, 0}, {65536, 15}, {0, 21}, {0, 0}};
    u.enum_pool = pool({"none", "even", "odd", "small", "disabled"});
    // Command id 10 has a reference before entry 8 and names the attribute
    // of entry 8 a second time after entry 9; command id 11 has no entries.
    u.foreign_index = {
        {0, 0, 0, 0},
        {1, 0x11058001, 2, 1},
        {0, 0, 0, 0},
        {3, -4, 10, 8},
        {4, 0x11058008, 10, 8},
        {5, 0x11058009, 10, 9},
        {6, 0x11058008, 10, 10},
        {0, 0, 0, 0},
        {8, -7, 11, 10},
        {9, -9021, 11, 10},
        {0, 0, 0, 0},
        {11, -5, 12, 11},
        {0, 0, 0, 0},
    };
    // Pairs a command id with the row of foreign_index where its run starts; a zero row there ends
    // the run. Id 10 starts at row 3 and runs through row 6. Inserting an index row means
    // renumbering the rows after it and these starts.
    u.info_table = {{2, 1}, {10, 3}, {11, 8}, {12, 11}, {0, 0}};
    return u;
}

} // namespace

// Expanded paths (number: cid):
//  1: 2   cli /@/debug/vrf/all__echodummy_1_vrf-all
//  2: 4   cli /@/show/mib/__readonly__/TABLE-ifTable/ifIndex
//         ro  /__readonly__/TABLE-ifTable/ifIndex
//  3: 4   cli /@/show/mib/__readonly__/memscan_rate/mscan_rate
//         ro  /__readonly__/memscan_rate/mscan_rate
//  4: 4   cli /@/show/mib/__readonly__/TABLE_a/TABLE_b/flags
//         ro  /__readonly__/TABLE_a/ROW_a/TABLE_b/ROW_b/flags; enumeration list 1
//  5: 4   the same with TABLE_c (ROW_c) and hops
//  6: 4   the same with TABLE_d (ROW_d) and cost
Unit shapes_unit() {
    // Holds the tails once, for both the pool and the offsets computed from it. The entries pick
    // offsets by position, so a tail added in the middle renumbers the off[] uses after it.
    const std::initializer_list<std::string_view> tails = {
        "/@/debug/vrf/all__echodummy_1_vrf-all",      // 1 cli
        "/show/mib/__readonly__/TABLE-ifTable/ifIndex", // 2 cli
        "/__readonly__/TABLE-ifTable/ifIndex",          // 2 ro
        "/memscan_rate/mscan_rate",                     // 3 cli
        "/memscan_rate/mscan_rate",                     // 3 ro
        "/TABLE_a/TABLE_b/flags",                       // 4 cli
        "/TABLE_a/ROW_a/TABLE_b/ROW_b/flags",           // 4 ro
        "/TABLE_c/hops",                                // 5 cli
        "/TABLE_c/ROW_c/hops",                          // 5 ro
        "/TABLE_d/cost",                                // 6 cli
        "/TABLE_d/ROW_d/cost",                          // 6 ro
    };
    // Starts at 1 to skip the marker, then adds each length and its NUL: the first tail has 37
    // characters, so off[1] is 39. The loop leaves one element more than there are tails, equal to
    // the pool's size.
    std::vector<uint32_t> off = {1};
    for (std::string_view t : tails)
        off.push_back(off.back() + static_cast<uint32_t>(t.size()) + 1);
    Unit u;
    u.path_pool = pool(tails);
    // Entries 4 to 6 nest ever deeper, each built on the one before. A table adds one component to
    // the cli path but two, TABLE and ROW, to the readonly path, so entry 5 keeps 6 cli components
    // and 5 readonly ones, and entry 6 keeps 7 of each.
    u.entries = {
        {1, 0x11060001, 2, off[0], 0, 0, 0, H, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {2, 0x11060002, 4, off[1], 1, 0, 0, H, 0, 0, 0, 0, 0, 0, off[2], 0, 0},
        {3, 0x11060003, 4, off[3], 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, off[4], 1, 1},
        {4, 0x11060004, 4, off[5], 4, 1, 1, 0, 0, 0, 0, 0, 0, 0, off[6], 1, 1},
        {5, 0x11060005, 4, off[7], 6, 3, 0, 0, 0, 0, 0, 0, 0, 0, off[8], 5, 3},
        {6, 0x11060006, 4, off[9], 7, 4, 0, 0, 0, 0, 0, 0, 0, 0, off[10], 7, 4},
        {}};
    // One list of four rows, with names at offsets 1, 3, 5 and 7. The value of all, 7, is the
    // bitwise or of the other three: 1, 2 and 4.
    u.enum_table = {{0, 0}, {1, 1}, {2, 3}, {4, 5}, {7, 7}, {0, 0}};
    u.enum_pool = pool({"a", "b", "c", "all"});
    u.foreign_index = {{0, 0, 0, 0}};
    u.info_table = {{0, 0}};
    return u;
}

// Combines the kinds of component in one catalogue. The position in names is the component number,
// so 1 has no unit and gets null tables, while 2 and 4 are the two empty forms. shapes_unit is not
// included.
Catalogue good() {
    Catalogue c;
    c.names = {"zero", "absent_one", "empty_dummy", "shared_modes", "empty_bare", "lacp_demo"};
    c.units[2] = empty_unit(true);
    c.units[3] = shared_unit();
    c.units[4] = empty_unit(false);
    c.units[5] = lacp_unit();
    // Must follow the last change to names and units, because the view it fills points into them.
    c.build();
    return c;
}

} // namespace fixture
