// SPDX-License-Identifier: Apache-2.0
// The commands of the bundled catalogue, answered through the exported
// lookups and read from the tables as other programs read them: the lacp,
// nat, vrf, logging and module entries that hosts rely on, the foreign
// index of the qos unit, the console's enumeration lists, and the output
// shapes the units use.
#include "catalogue.h"
#include "test_support.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace catalogue_test {
namespace {

// The values are the kind argument of cmd_xmlpath_get, so their numbers are part of the interface
// and not free to be reordered.
constexpr uint32_t yes_kind = 0, no_kind = 1, ro_kind = 2, cli_kind = 3;

// The markers as the catalogue sets them: each nibble 0 or 1.
constexpr uint32_t key_set = 0x0001, mark_set = 0x0010, head_set = 0x0100, mode_set = 0x1000;

// One question to cmd_xmlpath_get and its expected answer. The label takes no part in the lookup.
struct PathCase {
    const char *what;
    int32_t cid;
    uint32_t attr;
    uint32_t kind;
    const char *path; // null: the attribute has no path of the kind
};

// GoogleTest finds this by argument-dependent lookup and prints the label of a failing case
// instead of the bytes of the struct.
void PrintTo(const PathCase &c, std::ostream *os) { *os << c.what; }

// The suites below all feed this one fixture; each needs its own prefix to keep the test names
// apart.
class Paths : public testing::TestWithParam<PathCase> {};

TEST_P(Paths, AnswerAsTheCommandIsDefined) {
    const PathCase &c = GetParam();
    const char *got = cmd_xmlpath_get(c.cid, c.attr, nullptr, c.kind);
    // A missing path is answered with null, not with an error text, and the return keeps
    // EXPECT_STREQ from running on such a case.
    if (!c.path) {
        EXPECT_EQ(got, nullptr);
        return;
    }
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, c.path);
    // Two lookups serve the cli path, so the same text has to come from both.
    if (c.kind == cli_kind) {
        EXPECT_STREQ(cmd_path_get(c.cid, c.attr, nullptr), c.path);
    }
}

// The foreign bit 0x8000 is added to the number: type 0x01, component 169 (0xA9) and number 3 give
// 0x01A98003. An id written without that bit would name another attribute.
constexpr uint32_t nat_verbose = foreign_id(0x01, nat_agent, 3);
// This attribute is the unit's own, so the foreign bit stays clear and the id is 0x30A90009.
constexpr uint32_t nat_protocol = attr_id(0x30, nat_agent, 9);
constexpr uint32_t nat_inside = foreign_id(0x01, nat_agent, 1);
constexpr uint32_t nat_outside = foreign_id(0x01, nat_agent, 2);
// These are macros because adjacent string literals join at compile time, which lets the expected
// paths below be put together from shared fronts.
#define NAT_IF "/configure/interface/ethernet/__XML__MODE_if-ethernet/__XML__MODE_if-routing"
#define NAT_TR "/show/ip/nat/translations/__XML__OPT_Cmd_show_ip_nat_translation___readonly__/__readonly__"
#define VRF_Y "/configure/__XML__MODE__exec_configure/vrf/context/vrf-name-known-name"
#define AF4_Y VRF_Y "/__XML__MODE_vrf/address-family/ipv4/unicast/__XML__MODE_vrf-af-ipv4"

// The readonly path of an output field is the part of its yes path from the last __readonly__ on,
// and the cli path leaves out the ROW component. For a configuration command, the no path puts
// "no" after the mode components and before the command's own words, not at the very front.
INSTANTIATE_TEST_SUITE_P(NatShowAndInterfaceCommands, Paths, testing::Values(
    PathCase{"verbose cli", 22, nat_verbose, cli_kind, "/@/show/ip/nat/translations/verbose"},
    PathCase{"verbose yes", 22, nat_verbose, yes_kind, nullptr},
    PathCase{"verbose no", 22, nat_verbose, no_kind, nullptr},
    PathCase{"verbose ro", 22, nat_verbose, ro_kind, nullptr},
    PathCase{"Protocol cli", 22, nat_protocol, cli_kind,
             "/@/show/ip/nat/translations/__readonly__/TABLE_nat_translation/Protocol"},
    PathCase{"Protocol yes", 22, nat_protocol, yes_kind,
             NAT_TR "/TABLE_nat_translation/ROW_nat_translation/Protocol"},
    PathCase{"Protocol ro", 22, nat_protocol, ro_kind,
             "/__readonly__/TABLE_nat_translation/ROW_nat_translation/Protocol"},
    PathCase{"Outside_global_port yes", 22, attr_id(0x11, nat_agent, 17), yes_kind,
             NAT_TR "/TABLE_nat_translation/ROW_nat_translation/Outside_global_port"},
    PathCase{"inside cli", 2, nat_inside, cli_kind, "/configure/interface@/ip/nat/inside"},
    PathCase{"inside yes", 2, nat_inside, yes_kind,
             NAT_IF "/ip/nat/__XML__BLK_Cmd_ip_if_nat_domain_inside/inside"},
    PathCase{"inside no", 2, nat_inside, no_kind,
             NAT_IF "/no/ip/nat/__XML__BLK_Cmd_ip_if_nat_domain_inside/inside"},
    PathCase{"outside cli", 2, nat_outside, cli_kind, "/configure/interface@/ip/nat/outside"},
    PathCase{"outside yes", 2, nat_outside, yes_kind,
             NAT_IF "/ip/nat/__XML__BLK_Cmd_ip_if_nat_domain_inside/outside"},
    PathCase{"outside no", 2, nat_outside, no_kind,
             NAT_IF "/no/ip/nat/__XML__BLK_Cmd_ip_if_nat_domain_inside/outside"}));

// What follows the second '@' in a cli path is the mode the command enters, and the commands of
// that mode begin with it: the context command ends in /configure/vrf, and the description starts
// with /configure/vrf@. The yes paths spell the modes out nested instead, so AF4_Y contains the
// whole of VRF_Y.
INSTANTIATE_TEST_SUITE_P(VrfModes, Paths, testing::Values(
    PathCase{"vrf context cli", 2, attr_id(0x30, vrf_registry, 1), cli_kind,
             "/configure@/vrf/context/vrf-name@/configure/vrf"},
    PathCase{"vrf context yes", 2, attr_id(0x30, vrf_registry, 1), yes_kind, VRF_Y "/__XML__PARAM_value"},
    PathCase{"description cli", 4, attr_id(0x2E, vrf_registry, 2), cli_kind, "/configure/vrf@/description/line"},
    PathCase{"description yes", 4, attr_id(0x2E, vrf_registry, 2), yes_kind, VRF_Y "/__XML__MODE_vrf/description/line"},
    PathCase{"address family cli", 6, attr_id(0x01, vrf_registry, 3), cli_kind,
             "/configure/vrf@/address-family/ipv4/unicast@/configure/vrf-af-ipv4"},
    PathCase{"maximum routes cli", 14, attr_id(0x11, vrf_registry, 7), cli_kind,
             "/configure/vrf-af-ipv4@/maximum/routes/limit"},
    PathCase{"maximum routes yes", 14, attr_id(0x11, vrf_registry, 7), yes_kind,
             AF4_Y "/maximum/routes/limit/__XML__PARAM_value"},
    PathCase{"maximum routes no", 14, attr_id(0x11, vrf_registry, 7), no_kind,
             AF4_Y "/no/maximum/routes/limit/__XML__PARAM_value"}));

// Command id 0 is an ordinary id here, so it cannot serve as a sign of a missing command. Cli
// paths may also begin with '@' rather than '/', even with no slash after it.
INSTANTIATE_TEST_SUITE_P(SharedModes, Paths, testing::Values(
    PathCase{"interface by name", 0, attr_id(0x30, shared_modes, 1), cli_kind, "@/configure/interface@/name"},
    PathCase{"switchport", 0, attr_id(0x01, shared_modes, 2), cli_kind, "@/configure/interface@/switchport"},
    PathCase{"interface mode", 0, attr_id(0x0C, shared_modes, 3), cli_kind,
             "/configure@/interface/if0@/configure/interface"},
    PathCase{"vlan by id", 100, attr_id(0x13, shared_modes, 6), cli_kind, "@show/vlan/id/vlan-id"},
    PathCase{"shutdown no", 3, attr_id(0x01, shared_modes, 7), no_kind,
             "/configure/interface/ethernet/__XML__MODE_if-ethernet/no/shutdown"}));

// The cli path keeps a digit-initial field name as it is, while the yes and readonly paths each
// put their own marker before it: __XML__DIGIT in one and __DIGIT__ in the other. ROW components
// are left out of the cli path at every level, so four nested tables show as four TABLE names in a
// row.
INSTANTIATE_TEST_SUITE_P(OutputShapes, Paths, testing::Values(
    // A keyword typed twice: the second "all" is named apart in the cli path.
    PathCase{"echo cli", 6, attr_id(0x01, route_store, 9), cli_kind, "/@/show/ip/route/vrf/all__echodummy_1_vrf-all"},
    PathCase{"echo yes", 6, attr_id(0x01, route_store, 9), yes_kind,
             "/show/ip/route/__XML__OPT_Cmd_show_ip_route_vrf/vrf/all"},
    // Four tables deep.
    PathCase{"nexthop ro", 6, attr_id(0x1E, route_store, 17), ro_kind,
             "/__readonly__/TABLE_vrf/ROW_vrf/TABLE_addrf/ROW_addrf/TABLE_prefix/ROW_prefix/TABLE_path/ROW_path/ipnexthop"},
    PathCase{"nexthop cli", 6, attr_id(0x1E, route_store, 17), cli_kind,
             "/@/show/ip/route/__readonly__/TABLE_vrf/TABLE_addrf/TABLE_prefix/TABLE_path/ipnexthop"},
    // Digit-initial field names.
    PathCase{"1K-blocks cli", 10, attr_id(0x14, chassis_env, 48), cli_kind,
             "/@/show/system/internal/flash/__readonly__/TABLE_flash/1K-blocks"},
    PathCase{"1K-blocks yes", 10, attr_id(0x14, chassis_env, 48), yes_kind,
             "/show/system/internal/flash/__XML__OPT_Cmd_show_system_internal_flash___readonly__/__readonly__"
             "/TABLE_flash/ROW_flash/__XML__DIGIT1K-blocks"},
    PathCase{"1K-blocks ro", 10, attr_id(0x14, chassis_env, 48), ro_kind,
             "/__readonly__/TABLE_flash/ROW_flash/__DIGIT__1K-blocks"},
    // A plain container.
    PathCase{"scrub rate ro", 12, attr_id(0x11, chassis_env, 53), ro_kind, "/__readonly__/scrub_stats/scrub_rate"},
    // A table mirroring a management table: no row component.
    PathCase{"mib table ro", 20, attr_id(0x30, lldp_agent, 40), ro_kind, "/__readonly__/TABLE-lldpRemTable/lldpRemSysName"},
    PathCase{"mib table cli", 20, attr_id(0x30, lldp_agent, 40), cli_kind,
             "/@/show/lldp/mib/remote/__readonly__/TABLE-lldpRemTable/lldpRemSysName"},
    // Per-module output: the module table stays out of the cli path.
    PathCase{"module type cli", 2, attr_id(0x11, card_inventory, 2), cli_kind, "/@/show/module/__readonly__/type"},
    PathCase{"module type yes", 2, attr_id(0x11, card_inventory, 2), yes_kind,
             "/show/module/__XML__OPT_Cmd_show_module___readonly__/__readonly__/TABLE_module/ROW_module@/type"},
    PathCase{"module param cli", 2, attr_id(0x11, card_inventory, 1), cli_kind, "/@/show/module/module"},
    PathCase{"logging vrf cli", 2, foreign_id(0x30, event_logger, 1), cli_kind,
             "/configure@/logging/server/host/use-vrf/vrf-name"}));

// The shared unit's first seven commands, four of them with command id 0.
// Commands added after them change nothing here.
TEST(SharedUnit, CommandsAndModeMarkers) {
    const cmd_path_entry *t = descriptor(shared_modes).entries;
    // The ids are neither sorted nor unique, so a position in the table says nothing about the id
    // found there.
    const std::array<int32_t, 7> cids{0, 0, 0, 0, 102, 100, 3};
    for (size_t k = 0; k < cids.size(); ++k) {
        // Stops at the terminator, so that a shortened table does not lead the loop past its end.
        ASSERT_NE(t[k].entry_num, 0) << "the table ends at " << k;
        EXPECT_EQ(t[k].cid, cids[k]) << k;
        EXPECT_NE(t[k].flags & CMD_ENTRY_HEAD, 0u) << k;
    }
    // Both old-style interface paths hold two '@'; only the first enters a mode.
    EXPECT_NE(t[0].flags & CMD_ENTRY_MODE, 0u);
    EXPECT_EQ(t[1].flags & CMD_ENTRY_MODE, 0u);
}

// The lacp table: its paths stored as tails under earlier entries' paths.
struct Compressed {
    // An entry's path is the first depth components of the path at position parent, followed by
    // the tail. Entry 8 takes five components from entry 7,
    // /@/show/lacp/system-identifier/__readonly__, and adds /system-mac. At depth 0 the tail is
    // the whole path and parent has no effect, so the 0 there does not point to the first entry.
    int32_t pos;
    const char *tail;
    int32_t depth, parent;
    const char *path;
};

TEST(LacpTable, CliPathsShareTheirPrefixes) {
    const comp_info_def &d = descriptor(lacp_mgr);
    // Entry 2 shows the extreme case: all five components come from entry 1 and the tail is empty.
    // Entry 11 shows a chain, since its parent, entry 10, takes four components from entry 9,
    // which takes three from entry 7.
    const std::array<Compressed, 8> cases{{
        {1, "/configure/interface@/lacp/port-priority/port-pri", 0, 0,
         "/configure/interface@/lacp/port-priority/port-pri"},
        {2, "", 5, 1, "/configure/interface@/lacp/port-priority/port-pri"},
        {6, "/@/clear/lacp/counters/interface/if0", 0, 0, "/@/clear/lacp/counters/interface/if0"},
        {7, "/show/lacp/system-identifier/__readonly__/system-priority", 1, 6,
         "/@/show/lacp/system-identifier/__readonly__/system-priority"},
        {8, "/system-mac", 5, 7, "/@/show/lacp/system-identifier/__readonly__/system-mac"},
        {9, "/interface/if0", 3, 7, "/@/show/lacp/interface/if0"},
        {10, "/__readonly__/interface", 4, 9, "/@/show/lacp/interface/__readonly__/interface"},
        {11, "/channel-group", 5, 10, "/@/show/lacp/interface/__readonly__/channel-group"},
    }};
    for (const Compressed &c : cases) {
        SCOPED_TRACE(c.pos);
        const cmd_path_entry &e = d.entries[c.pos];
        // The pool holds the tail alone, so reading it directly gives a full path only at depth 0.
        EXPECT_STREQ(d.path_pool + e.cli_off, c.tail);
        EXPECT_EQ(e.cli_depth, c.depth);
        EXPECT_EQ(e.cli_parent, c.parent);
        // The lookup takes the position of the descriptor, which is one below the component
        // number, and follows the parents to rebuild the full path.
        EXPECT_STREQ(cmd_path_get_from_entry(lacp_mgr - 1, c.pos), c.path);
    }
    // A head flag marks the first entry of a command. Entry 8 has none and shares the command id
    // of entry 7, so both belong to one command.
    for (int32_t head : {6, 7, 9}) EXPECT_NE(d.entries[head].flags & CMD_ENTRY_HEAD, 0u) << head;
    EXPECT_EQ(d.entries[8].flags & CMD_ENTRY_HEAD, 0u);
    EXPECT_EQ(d.entries[8].cid, d.entries[7].cid);
}

// The channel-group path assembled backwards into buffers of three sizes.
TEST(LacpTable, ChannelGroupAssembly) {
    const comp_info_def &d = descriptor(lacp_mgr);
    std::vector<char> buf(CMD_PATH_BUF_SIZE);
    auto complete = [&](size_t size) {
        // The numbers 12, 16 and 20 are the byte offsets, within an entry, of the three words that
        // describe its cli path. Only the end pointer changes between calls, so size must not
        // exceed the buffer allocated above.
        return cmd_path_complete(d.entries, 11, d.path_pool, 12, 16, 20, buf.data(), buf.data() + size);
    };
    char *p = complete(40000);
    // The path has 49 characters and its NUL makes 50 bytes, so it starts 50 before the end: 40000
    // - 50 = 39950.
    EXPECT_EQ(p - buf.data(), 39950);
    EXPECT_STREQ(p, "/@/show/lacp/interface/__readonly__/channel-group");
    p = complete(40);
    // The last three components take 37 characters and the NUL one more, which leaves two bytes,
    // too few for "/lacp". An '@' stands for the lost front, so the text starts at 40 - 39 = 1.
    EXPECT_EQ(p - buf.data(), 1);
    EXPECT_STREQ(p, "@/interface/__readonly__/channel-group");
    p = complete(10);
    // Here the entry's own tail, "/channel-group" with 14 characters, does not fit. A lone '!'
    // with its NUL takes the last two bytes, from position 8.
    EXPECT_EQ(p - buf.data(), 8);
    EXPECT_STREQ(p, "!");
}

// The show command of the nat translations: head, key and marked fields.
TEST(NatUnit, TranslationEntries) {
    const cmd_path_entry *t = descriptor(nat_agent).entries;
    // The size of entry_num is the position counted from one, and its sign is negative for a
    // foreign attribute. Position 10 therefore holds -11.
    EXPECT_EQ(t[0].entry_num, -1);
    EXPECT_EQ(t[1].entry_num, -2);
    EXPECT_EQ(t[0].cid, 2);
    EXPECT_EQ(t[1].cid, 2);
    EXPECT_EQ(t[1].flags & CMD_ENTRY_HEAD, 0u);
    EXPECT_EQ(t[10].entry_num, -11);
    EXPECT_EQ(t[10].attr, nat_verbose);
    // Flags are compared whole, so a marker set by mistake fails as surely as a missing one.
    EXPECT_EQ(t[10].flags, head_set | mark_set);
    EXPECT_EQ(t[11].attr, nat_protocol);
    EXPECT_EQ(t[11].flags, key_set | mark_set);
    for (int k = 10; k < 20; ++k) EXPECT_EQ(t[k].cid, 22) << k;
    for (int k = 12; k < 20; ++k) EXPECT_EQ(t[k].flags, mark_set) << k;
    EXPECT_NE(t[20].flags & CMD_ENTRY_HEAD, 0u);

    uint8_t is_key = 0;
    // The path is ignored, since only the key flag matters here: the marker in the entry's flags
    // has to reach the caller.
    cmd_path_get(22, nat_protocol, &is_key);
    EXPECT_EQ(is_key, 1);
    // Starts at 7 to show that the lookup clears the key even when it has no path to return.
    uint32_t key = 7;
    EXPECT_EQ(cmd_yesPath_get(22, nat_verbose, &key), nullptr);
    EXPECT_EQ(key, 0u);
}

TEST(VrfUnit, ContextCommandEntersItsMode) {
    const cmd_path_entry &e = descriptor(vrf_registry).entries[0];
    // The three markers add up to 0x1101, so the mark nibble has to be 0 in this entry.
    EXPECT_EQ(e.flags, head_set | mode_set | key_set);
    uint32_t key = 0;
    EXPECT_NE(cmd_yesPath_get(2, e.attr, &key), nullptr);
    EXPECT_EQ(key, 1u);
}

// The qos unit's foreign index around the policy statistics command (id 6,
// entries 8 to 23) and its command info table.
TEST(ForeignIndex, PolicyStatisticsBlock) {
    const comp_info_def &d = descriptor(qos_classifier);
    // Each pair is a command id and the index of its first record in the foreign index; {0, 0}
    // ends the table. The block of command 6 starts at 7, and that of command 10 at 18, just after
    // the zero record at 17.
    const std::array<cmd_info_item, 6> info{{{4, 1}, {6, 7}, {10, 18}, {14, 26}, {44, 36}, {0, 0}}};
    for (size_t i = 0; i < info.size(); ++i) {
        EXPECT_EQ(qos_classifier_command_info_table[i].cid, info[i].cid) << i;
        EXPECT_EQ(qos_classifier_command_info_table[i].first_seq, info[i].first_seq) << i;
    }
    // The descriptor must point to the exported array itself; a second array with equal contents
    // would not pass.
    EXPECT_EQ(d.info_table, qos_classifier_command_info_table);

    // n is the entry number, which counts from one, so the entry is found at position n - 1.
    for (int32_t n = 8; n <= 23; ++n) EXPECT_EQ(d.entries[n - 1].cid, 6) << n;
    EXPECT_NE(d.entries[7].flags & CMD_ENTRY_HEAD, 0u);
    // Entry number 24 starts another command, which proves that the block of command 6 ends at 23.
    EXPECT_NE(d.entries[23].flags & CMD_ENTRY_HEAD, 0u);
    EXPECT_NE(d.entries[23].cid, 6);
    for (int32_t n = 8; n <= 23; ++n) {
        const bool foreign = n == 10 || n == 11 || n >= 18;
        // The sign of the entry number and the 0x8000 bit of the attribute id say the same thing,
        // and a reader may test either, so they have to agree.
        EXPECT_EQ(d.entries[n - 1].entry_num, foreign ? -n : n);
        EXPECT_EQ((d.entries[n - 1].attr & 0x8000) != 0, foreign) << n;
    }

    // Records hold the id as a signed number because negative values are used for references, so
    // the unsigned id of the entry is converted before comparing.
    auto attr_of = [&](int32_t n) { return int32_t(d.entries[n - 1].attr); };
    struct Rec {
        uint32_t seq;
        int32_t attr, cid, at_entry;
    };
    // A zero record stands on each side of the block. The positive ids belong to entries of the
    // table, while -4 and -5 are references without an entry of their own, so at_entry gives the
    // number of the entry they come before: 12 for the first and 18 for the second. That is why
    // the reference -5 and the attribute of entry 18 share one at_entry.
    const std::array<Rec, 12> recs{{{0, 0, 0, 0},
                                    {7, attr_of(10), 6, 10},
                                    {8, attr_of(11), 6, 11},
                                    {9, -4, 6, 12},
                                    {10, -5, 6, 18},
                                    {11, attr_of(18), 6, 18},
                                    {12, attr_of(19), 6, 19},
                                    {13, attr_of(20), 6, 20},
                                    {14, attr_of(21), 6, 21},
                                    {15, attr_of(22), 6, 22},
                                    {16, attr_of(23), 6, 23},
                                    {0, 0, 0, 0}}};
    for (size_t i = 0; i < recs.size(); ++i) {
        // The walk starts one before the block to include the zero record that closes the previous
        // one. Each used record has its own index as seq, so the record at index 7 carries 7.
        const cmd_foreign_ref &r = d.foreign_index[6 + i];
        SCOPED_TRACE(6 + i);
        EXPECT_EQ(r.seq, recs[i].seq);
        EXPECT_EQ(r.attr, recs[i].attr);
        EXPECT_EQ(r.cid, recs[i].cid);
        EXPECT_EQ(r.at_entry, recs[i].at_entry);
    }
}

// Blocks of references only, two blocks under one command id, and a
// foreign attribute named twice.
TEST(ForeignIndex, SharedIdsReferenceBlocksAndSecondMentions) {
    const cmd_info_item *nat = nat_agent_command_info_table;
    // Command 2 has two foreign attributes, inside and outside, in records 1 and 2. Record 3 is
    // the closing zero, so the next block starts at 4.
    EXPECT_TRUE(nat[0].cid == 2 && nat[0].first_seq == 1);
    EXPECT_TRUE(nat[1].cid == 20 && nat[1].first_seq == 4);
    EXPECT_TRUE(nat[2].cid == 22 && nat[2].first_seq == 8);
    EXPECT_TRUE(nat[3].cid == 0 && nat[3].first_seq == 0);
    const cmd_foreign_ref *ni = descriptor(nat_agent).foreign_index;
    // Command 20 has references only and so no entry in the table. Its records point to 11, the
    // number of the entry for the verbose keyword, which is at position 10.
    for (int i = 4; i < 7; ++i) {
        EXPECT_LT(ni[i].attr, 0);
        EXPECT_EQ(ni[i].at_entry, 11) << "the head entry of the command after it";
    }

    // Transmit is given in two interface modes: two commands with one id,
    // each with a block of its own.
    const cmd_info_item *lldp = descriptor(lldp_agent).info_table;
    // A search by command id must not stop at the first match, because the second block under id
    // 10 would be missed.
    EXPECT_TRUE(lldp[0].cid == 10 && lldp[0].first_seq == 1);
    EXPECT_TRUE(lldp[1].cid == 10 && lldp[1].first_seq == 3);
    EXPECT_TRUE(lldp[2].cid == 0 && lldp[2].first_seq == 0);

    // The last command of the telemetry unit names sensor group 7002 three
    // times: one entry, then two records at one past the last entry.
    const comp_info_def &d = descriptor(telemetry_stream);
    // Ends as the position of the terminator, which is also the number of the last entry, since
    // numbers count from one.
    int32_t last = 0;
    while (d.entries[last].entry_num != 0) ++last;
    // Component 301 does not fit in the id's byte, so the id carries 0xFF there: 7002 is 0x1B5A,
    // and with the foreign bit the whole id is 0x11FF9B5A.
    const int32_t id = int32_t(foreign_id(0x11, 0xFF, 7002));
    std::vector<int32_t> at;
    // The outer walk ends on first_seq and not on the command id, because id 0 can belong to a
    // real command.
    for (const cmd_info_item *item = d.info_table; item->first_seq != 0; ++item)
        for (const cmd_foreign_ref *r = d.foreign_index + item->first_seq; r->seq != 0; ++r)
            if (r->attr == id) at.push_back(r->at_entry);
    // The first mention has the entry itself. The later ones add no entry, so they carry the
    // number that the next entry would have had.
    EXPECT_EQ(at, (std::vector<int32_t>{last, last + 1, last + 1}));
    EXPECT_EQ(d.entries[last - 1].entry_num, -last);
}

TEST(Enumerations, ConsoleParityAndStopBits) {
    const comp_info_def &d = descriptor(console_svc);
    // Each list runs from its first item to one whose name_off is 0. The value cannot mark the
    // end, since {0, 1} is the real item "none" with value 0. Parity takes slots 1 to 3 and its
    // end slot 4; stop bits start at 5.
    const std::array<cmd_enum_item, 7> items{{{0, 0}, {0, 1}, {1, 6}, {2, 11}, {0, 0}, {1, 15}, {0, 0}}};
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(d.enum_table[i].value, items[i].value) << i;
        EXPECT_EQ(d.enum_table[i].name_off, items[i].name_off) << i;
    }
    // The literal is split because "\01" would be read as a single octal character. Counting from
    // the '^' at 0, the names start at 1, 6, 11 and 15, as the items above say.
    constexpr char pool[] = "^none\0even\0odd\0" "1";
    EXPECT_EQ(std::memcmp(d.enum_pool, pool, sizeof pool), 0);

    constexpr uint32_t parity = attr_id(0x02, console_svc, 3), stop_bits = attr_id(0x02, console_svc, 5);
    // enum_idx is the slot where the attribute's list starts, so the two attributes can share one
    // table and one pool.
    EXPECT_EQ(cmd_find_attr(console_svc - 1, 6, parity, nullptr)->enum_idx, 1u);
    EXPECT_EQ(cmd_find_attr(console_svc - 1, 10, stop_bits, nullptr)->enum_idx, 5u);
    EXPECT_STREQ(cmd_enum_get(6, parity, 0), "none");
    EXPECT_STREQ(cmd_enum_get(6, parity, 2), "odd");
    EXPECT_STREQ(cmd_enum_get(10, stop_bits, 1), "1");
    // The end slot of this list also has value 0, and the lookup must not take it for a member.
    EXPECT_EQ(cmd_enum_map_get(10, stop_bits, 0), -1);
}

// A name that begins with "unknown" marks a value missing from the list; the membership result is
// derived from it.
struct EnumCase {
    const char *what;
    int32_t cid;
    uint32_t attr;
    int32_t value;
    const char *name;
};

TEST(Enumerations, FlagsSizesAndListsFromZero) {
    constexpr uint32_t categories = attr_id(0x02, event_logger, 20), buffer = attr_id(0x02, event_logger, 19);
    constexpr uint32_t vrf_state = attr_id(0x02, vrf_registry, 21), port_state = attr_id(0x02, stp_engine, 27);
    // Values are matched whole. 1023 is the sum of the flags from 1 to 512 and has a name because
    // it is listed as an item, whereas 3, the sum of 1 and 2, is not listed and is not split.
    // Order does not matter either: Up comes first in its list with value 1, and Down is still
    // found by its 0.
    const std::array<EnumCase, 11> cases{{
        {"one flag", 22, categories, 1, "config"},
        {"highest flag", 22, categories, 512, "debug"},
        {"union of the flags", 22, categories, 1023, "all"},
        {"two flags are not split", 22, categories, 3, "unknown enum:<3>"},
        {"size", 20, buffer, 1024000, "large"},
        {"size zero", 20, buffer, 0, "disabled"},
        {"size not listed", 20, buffer, 1024, "unknown enum:<1024>"},
        {"up listed first", 22, vrf_state, 1, "Up"},
        {"down is value zero", 22, vrf_state, 0, "Down"},
        {"port state zero", 20, port_state, 0, "disabled"},
        {"port state", 20, port_state, 4, "forwarding"},
    }};
    for (const EnumCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_STREQ(cmd_enum_get(c.cid, c.attr, c.value), c.name);
        // cmd_enum_get always gives a text, so a caller that needs to know whether a value is
        // listed has to ask cmd_enum_map_get, which answers 0 for a listed value and -1 otherwise.
        EXPECT_EQ(cmd_enum_map_get(c.cid, c.attr, c.value), std::strncmp(c.name, "unknown", 7) == 0 ? -1 : 0);
    }
}

TEST(TableDump, LoggingLevelAndModuleType) {
    std::string text;
    {
        // The inner block limits how long standard output is captured, and the text is copied out
        // before the capture goes away.
        cmdpaths_test::StdoutCapture out;
        cmd_path_show(event_logger, 1);
        cmd_path_show(event_logger, 0);
        cmd_path_show(card_inventory, 4);
        cmd_path_show(card_inventory, 0);
        text = out.text();
    }
    // The first column is the entry number as the table stores it, negative
    // for the foreign logging level; it moves as commands come and go.
    auto entry = [](int32_t comp_num, int32_t cid, uint32_t attr) {
        // The search takes the position of the descriptor, so one is taken from the component
        // number.
        const cmd_path_entry *e = cmd_find_attr(comp_num - 1, cid, attr, nullptr);
        EXPECT_NE(e, nullptr) << attr;
        char column[16];
        // Padded to four places as in the dump. When the search fails, 0 is printed instead, so
        // the test reports the missing entry and goes on.
        std::snprintf(column, sizeof column, "%4d", e ? e->entry_num : 0);
        return std::string(column);
    };
    // The id splits into type 0x01, component 0x68 (104) and 0x83ec, which is the foreign bit plus
    // 1004. The second column of the dump shows 1004, without the bit.
    const std::string level = entry(event_logger, 54, 0x016883ec);
    EXPECT_LT(std::stoi(level), 0);
    // The first expected text spans two lines, so the yes and no paths of the entry have to stand
    // next to each other in the dump.
    for (const std::string &line : {level + " 1004 0x016883ec   54 0 /logging/level\n" +
                                    level + " 1004 0x016883ec   54 1 /no/logging/level\n",
                                    level + " 1004 0x016883ec   54 /configure@/logging/level\n",
                                    entry(card_inventory, 2, 0x11090002) +
                                        "    2 0x11090002    2 0 /__readonly__/TABLE_module/ROW_module/type\n",
                                    entry(card_inventory, 2, 0x11090001) + "    1 0x11090001    2 /@/show/module/module\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "in:\n" << text;
}

// Units above 254 carry 0xFF in their ids and answer once the host names
// them in cmd_comp_index.
TEST(HighUnits, AnswerThroughTheCurrentComponent) {
    constexpr uint32_t telemetry = attr_id(0x01, 0xFF, 1), exporter = attr_id(0x30, 0xFF, 1);
    // The global takes the component number, counted from one, and every id with 0xFF in its
    // component byte is then searched in that unit.
    cmd_comp_index = telemetry_stream;
    EXPECT_STREQ(cmd_path_get(2, telemetry, nullptr), "/configure@/telemetry@/configure/telemetry");
    cmd_comp_index = ipfix_exporter;
    EXPECT_STREQ(cmd_path_get(2, exporter, nullptr), "/configure@/flow/exporter/exporter-name@/configure/flow-exporter");
    // The same id now searches the exporter unit, which has no such entry.
    constexpr uint32_t sensor_group = foreign_id(0x11, 0xFF, 7002);
    // The cli lookup reports a miss as text and not as null, and it does not go on to other units,
    // although telemetry_stream holds this very id.
    EXPECT_STREQ(cmd_path_get(32, sensor_group, nullptr), "path-not-found");
    cmd_comp_index = telemetry_stream;
    EXPECT_STREQ(cmd_path_get(32, sensor_group, nullptr),
                 "/configure/telemetry-sub@/default-interval/interval/snsr-grp/grp-id");
    // Cleared because the global outlives the test and would otherwise steer the 0xFF lookups of
    // any test that runs later in the same process.
    cmd_comp_index = 0;
}

} // namespace
} // namespace catalogue_test
