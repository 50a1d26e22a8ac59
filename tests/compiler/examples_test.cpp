// SPDX-License-Identifier: Apache-2.0
// The tables that cmdpaths-gen made at build time from examples/, checked
// against expectations written out by hand and against the independent
// catalogue checker.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue_check.h"
#include "cmd_paths.h"

extern "C" {
// Compares the generated tables linked into this program with values written out by hand, first
// the registry and descriptors, then the entry, index, info and enumeration arrays, and last the
// whole set through the checker. The tests reach a unit's arrays through its descriptor; the info
// tables are also declared here under their exported names, so that the descriptors' pointers can
// be compared with them. The tables are constant, so the tests depend on no order of running.
extern const cmd_info_item idle_agent_command_info_table[];
extern const cmd_info_item bare_agent_command_info_table[];
extern const cmd_info_item lacp_mgr_command_info_table[];
extern const cmd_info_item index_demo_command_info_table[];
extern const cmd_info_item twin_cids_command_info_table[];
extern const cmd_info_item serial_line_command_info_table[];
}

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::FieldsAre;

// Positions in comp_info_table_def, each one below the component number: idle is 1 here but
// component 2 in the registry. component_idx_2_name does have a slot for the placeholder, so the
// two arrays are indexed differently.
enum : int { gone = 0, idle = 1, bare = 2, lacp = 3, index_demo = 4, twins = 5, serial = 6 };

const comp_info_def &unit(int idx) { return comp_info_table_def[idx]; }

std::string expand(int comp_idx, int entry_idx)
{
    // Each call reuses this buffer; returning a std::string copies the path out before the next
    // call overwrites it.
    static char buf[CMD_PATH_BUF_SIZE];
    const auto &u = unit(comp_idx);
    const char *p = cmd_path_complete(u.entries, entry_idx, u.path_pool, 12, 16, 20, buf, buf + sizeof buf);
    return p ? p : "(none)";
}

TEST(Registry, HoldsEveryComponentInNumberOrder)
{
    // The count includes the placeholder at position 0, so seven components give 8, and it is also
    // the end of the name range copied below.
    EXPECT_EQ(last_component_idx, 8);
    std::vector<std::string> names(component_idx_2_name, component_idx_2_name + last_component_idx);
    EXPECT_THAT(names, ElementsAre("nothing", "gone_daemon", "idle_agent", "bare_agent", "lacp_mgr",
                                   "index_demo", "twin_cids", "serial_line"));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(comp_info_table_def[i].comp_num, i + 1);
    // Seven descriptors stand before it; number 0 marks the end of the table.
    const comp_info_def &end = comp_info_table_def[7];
    EXPECT_EQ(end.comp_num, 0);
    EXPECT_EQ(end.entries, nullptr);
    EXPECT_EQ(end.foreign_index, nullptr);
}

TEST(Registry, AbsentComponentHasOnlyItsNumber)
{
    const auto &d = unit(gone);
    EXPECT_EQ(d.entries, nullptr);
    EXPECT_EQ(d.info_table, nullptr);
    EXPECT_EQ(d.path_pool, nullptr);
    EXPECT_EQ(d.enum_table, nullptr);
    EXPECT_EQ(d.enum_pool, nullptr);
    EXPECT_EQ(d.foreign_index, nullptr);
}

TEST(Registry, DescriptorsReachTheExportedInfoTables)
{
    EXPECT_EQ(unit(idle).info_table, idle_agent_command_info_table);
    EXPECT_EQ(unit(bare).info_table, bare_agent_command_info_table);
    EXPECT_EQ(unit(lacp).info_table, lacp_mgr_command_info_table);
    EXPECT_EQ(unit(index_demo).info_table, index_demo_command_info_table);
    EXPECT_EQ(unit(twins).info_table, twin_cids_command_info_table);
    EXPECT_EQ(unit(serial).info_table, serial_line_command_info_table);
}

TEST(EmptyUnits, HoldPlaceholdersInEveryArray)
{
    for (int idx : {idle, bare}) {
        const auto &d = unit(idx);
        EXPECT_EQ(d.entries[0].entry_num, 0);
        EXPECT_EQ(d.enum_table[0].value, 0);
        EXPECT_EQ(d.enum_table[0].name_off, 0u);
        EXPECT_THAT(d.foreign_index[0], FieldsAre(0u, 0, 0, 0));
        EXPECT_THAT(d.info_table[0], FieldsAre(0, 0u));
    }
    // Both kinds hold zeros in the arrays and differ in their pools alone. '^' has no NUL of its
    // own, so reading from offset 0 runs on into the first string.
    EXPECT_STREQ(unit(idle).path_pool, "^/dummy");
    EXPECT_STREQ(unit(idle).enum_pool, "^dummy");
    EXPECT_STREQ(unit(bare).path_pool, "^");
    EXPECT_STREQ(unit(bare).enum_pool, "^");
}

struct Compressed {
    const char *tail;
    int32_t depth;
    int32_t parent;
};

TEST(Compression, ReproducesTheLacpCliPaths)
{
    // A path is the first depth components of the parent row's full path, followed by the tail;
    // rows count from 0. Row 2 takes all five components of row 1 and adds nothing. Row 11 goes
    // back through rows 10, 9 and 7 to row 6: "/@" from 6, "/@/show/lacp" from 7,
    // "/@/show/lacp/interface" from 9, then "/__readonly__" from 10 and its own "/channel-group".
    const Compressed want[] = {
        {"/configure@/lacp/system-priority/prio", 0, 0},
        {"/configure/interface@/lacp/port-priority/port-pri", 0, 0},
        {"", 5, 1},
        {"/rate/rate-type", 3, 1},
        {"/suspend-individual", 3, 1},
        {"/graceful-convergence", 3, 1},
        {"/@/clear/lacp/counters/interface/if0", 0, 0},
        {"/show/lacp/system-identifier/__readonly__/system-priority", 1, 6},
        {"/system-mac", 5, 7},
        {"/interface/if0", 3, 7},
        {"/__readonly__/interface", 4, 9},
        {"/channel-group", 5, 10},
    };
    const auto &d = unit(lacp);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const cmd_path_entry &e = d.entries[i];
        EXPECT_STREQ(d.path_pool + e.cli_off, want[i].tail);
        EXPECT_EQ(e.cli_depth, want[i].depth);
        EXPECT_EQ(e.cli_parent, want[i].parent);
        EXPECT_EQ(e.yes_off, 0u);
    }
    EXPECT_EQ(d.entries[12].entry_num, 0);
    EXPECT_EQ(expand(lacp, 2), "/configure/interface@/lacp/port-priority/port-pri");
    EXPECT_EQ(expand(lacp, 11), "/@/show/lacp/interface/__readonly__/channel-group");
}

TEST(Entries, CarryDerivedNumbersIdsAndMarkers)
{
    const auto &d = unit(lacp);
    // Rows 1 and 2 are two commands with one command id: two head entries.
    EXPECT_EQ(d.entries[1].flags, 0x0100u);
    EXPECT_EQ(d.entries[2].flags, 0x0100u);
    EXPECT_EQ(d.entries[2].cid, 4);
    EXPECT_EQ(d.entries[0].attr, 0x11040001u);
    EXPECT_EQ(d.entries[6].flags, 0x0110u); // head and mark
    EXPECT_EQ(d.entries[10].flags, 0x0011u); // key and mark
    EXPECT_EQ(d.entries[10].attr, 0x3004000au);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(d.entries[i].entry_num, i + 1);
    const auto &f = unit(index_demo);
    // An entry of a foreign attribute has its number negated and bit 0x8000 set in its attr: the
    // tenth entry is -10 and its id ends in 800a.
    EXPECT_EQ(f.entries[9].entry_num, -10);
    EXPECT_EQ(f.entries[9].attr, 0x3005800au);
}

constexpr int32_t fid(int n) { return 0x30058000 | n; }

TEST(ForeignIndex, ReproducesTheIndexExample)
{
    // seq equals the record's position in the array. The zero records between blocks use up a
    // position too, so the block after seq 5 begins at 7. A negative attr is a reference, and its
    // at_entry is the number of the entry that follows it: -2 stands before entry 6 and has 6.
    const cmd_foreign_ref want[] = {
        {0, 0, 0, 0},
        {1, fid(4), 4, 4}, {2, fid(5), 4, 5}, {3, -2, 4, 6}, {4, fid(6), 4, 6}, {5, fid(7), 4, 7},
        {0, 0, 0, 0},
        {7, fid(10), 6, 10}, {8, fid(11), 6, 11}, {9, -4, 6, 12}, {10, -5, 6, 18},
        {11, fid(18), 6, 18}, {12, fid(19), 6, 19}, {13, fid(20), 6, 20}, {14, fid(21), 6, 21},
        {15, fid(22), 6, 22}, {16, fid(23), 6, 23},
        {0, 0, 0, 0},
        // A second mention of foreign attribute 24 takes the number of the next entry.
        {18, fid(24), 10, 24}, {19, fid(25), 10, 25}, {20, fid(24), 10, 26}, {21, -7, 10, 26},
        {22, -7, 10, 26}, {23, -8, 10, 27}, {24, fid(27), 10, 27},
        {0, 0, 0, 0},
        // Command ids without entries: every record one past the last entry.
        {26, -10, 14, 28}, {27, -11, 14, 28}, {28, -12, 14, 28}, {29, -13, 14, 28},
        {30, -14, 14, 28}, {31, -15, 14, 28}, {32, -16, 14, 28}, {33, -17, 14, 28},
        {34, -10, 14, 28},
        {0, 0, 0, 0},
        {36, -9021, 44, 28}, {37, INT32_MIN, 44, 28},
        {0, 0, 0, 0},
    };
    const cmd_foreign_ref *index = unit(index_demo).foreign_index;
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THAT(index[i], FieldsAre(want[i].seq, want[i].attr, want[i].cid, want[i].at_entry));
    }
    EXPECT_EQ(unit(index_demo).entries[27].entry_num, 0);
}

std::vector<std::pair<int32_t, uint32_t>> info(const cmd_info_item *t)
{
    std::vector<std::pair<int32_t, uint32_t>> out;
    for (;; ++t) {
        out.emplace_back(t->cid, t->first_seq);
        // The end is told by first_seq, since position 0 of the index holds a zero record and no
        // block can begin there. The end item is returned as well.
        if (t->first_seq == 0)
            return out;
    }
}

TEST(InfoTable, ListsEveryBlockInOrder)
{
    using P = std::pair<int32_t, uint32_t>;
    EXPECT_THAT(info(index_demo_command_info_table),
                ElementsAre(P{4, 1}, P{6, 7}, P{10, 18}, P{14, 26}, P{44, 36}, P{0, 0}));
    // Two commands with one command id keep separate items; seq 2 is the zero record between them.
    EXPECT_THAT(info(twin_cids_command_info_table), ElementsAre(P{6, 1}, P{6, 3}, P{0, 0}));
    EXPECT_THAT(info(lacp_mgr_command_info_table), ElementsAre(P{0, 0}));
    EXPECT_THAT(unit(lacp).foreign_index[0], FieldsAre(0u, 0, 0, 0));
    EXPECT_THAT(unit(twins).foreign_index[1], FieldsAre(1u, 0x01068001, 6, 1));
    EXPECT_THAT(unit(twins).foreign_index[3], FieldsAre(3u, 0x01068002, 6, 2));
}

TEST(Enumerations, ReproduceTheParityAndStopBitsLists)
{
    const auto &d = unit(serial);
    // Item 0 is the placeholder, and a list ends at name offset 0, not at value 0: {0, 1} is the
    // real value 0, "none". The lists therefore begin at items 1 and 5, which the entries'
    // enum_idx must match.
    const std::vector<std::pair<int32_t, uint32_t>> want = {{0, 0}, {0, 1}, {1, 6}, {2, 11},
                                                            {0, 0}, {1, 15}, {0, 0}};
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_THAT(d.enum_table[i], FieldsAre(want[i].first, want[i].second)) << i;
    // The literal is split because "\01" would be read as one octal escape. The 17 bytes include
    // the final NUL, and the names start at 1, 6, 11 and 15.
    EXPECT_EQ(std::memcmp(d.enum_pool, "^none\0even\0odd\0" "1", 17), 0);
    EXPECT_EQ(d.entries[0].enum_idx, 1u);
    EXPECT_EQ(d.entries[1].enum_idx, 5u);
    EXPECT_STREQ(cmd_enum_get(4, 0x02070002, 1), "1");
    // A unit without lists has the bare marker for a pool.
    EXPECT_STREQ(unit(lacp).enum_pool, "^");
    EXPECT_EQ(unit(lacp).entries[0].enum_idx, 0u);
}

TEST(Checker, FindsNothingAndEveryPoolOptimal)
{
    using namespace cmdpaths::check;
    CatalogueView view{comp_info_table_def, component_idx_2_name, last_component_idx, {}};
    const Report r = check_catalogue(view);
    std::vector<std::string> lines;
    // Comparing formatted lines makes a failure print the findings themselves.
    for (const auto &f : r.findings)
        lines.push_back(format_finding(f, view));
    EXPECT_THAT(lines, testing::IsEmpty());
    ASSERT_EQ(r.pools.size(), 4u);
    for (const auto &p : r.pools) {
        EXPECT_TRUE(p.exact);
        EXPECT_EQ(p.bytes, p.optimum) << p.comp_num;
    }
}

} // namespace
