// SPDX-License-Identifier: Apache-2.0
// The path getters over the main catalogue: component byte to component,
// search, assembly into the shared path buffer.
#include <cstring>

#include "core_test.h"

using namespace core_test;

namespace {
// Both are ordinary strings, so a caller of cmd_path_get cannot detect these failures by testing
// for null. The first means that a table was searched without a match, the second that the id led
// to no table to search.
constexpr char not_found[] = "path-not-found";
constexpr char no_xml[] = "component does not support xml";

// cmd_comp_index is a global of the library that several tests below change. It goes back to 0,
// its value as loaded, on both sides of each test, so neither the order of the tests nor a failed
// assertion carries a component over.
class Getters : public ::testing::Test {
protected:
    void SetUp() override { cmd_comp_index = 0; }
    void TearDown() override { cmd_comp_index = 0; }
};

// Copies the path at once, because the next getter call may overwrite the shared buffer. Null
// becomes a printable word, since building a std::string from a null pointer is undefined.
std::string text(const char *p) { return p ? std::string(p) : std::string("(null)"); }
} // namespace

TEST_F(Getters, CliPathOfCommandAndAttribute) {
    struct Case {
        // The command id chooses among entries that share an attribute id: 0x11050001 gives the
        // "clear" path for command 4 and the "show" path for command 9.
        int32_t cid;
        uint32_t attr;
        const char *path;
        uint8_t is_key;
        // A 0 still comes with a path: 0xAB04000C reaches the same channel-group path that
        // OneSharedBuffer gets through 0x3004000C.
        int32_t exact;
    };
    // An id holds the type, the component byte, the foreign bit 0x8000 and the entry number.
    // 0x0E04800B is type 0x0E, component 4 (table index 3), foreign, number 0x00B, which is found
    // at position 10 of the lacp entries.
    const Case cases[] = {
        {0, 0x0C030001, "@/configure/interface@/switchport", 1, 1},
        {0, 0x30030002, "@/configure/interface@/name", 0, 1},
        {0, 0x13030003, "@show/vlan/id/vlan-id", 0, 1},
        {102, 0x01030005, "/configure@/interface/if0@/configure/interface", 1, 1},
        {9, 0x0C030001, "@/configure/interface@/switchport", 1, 1}, // shared unit fallback
        {3, 0x0C030001, "/configure/interface@/switchport/mode", 0, 1},
        {8, 0x30040006, "/@/show/lacp/neighbor/__readonly__/TABLE_interface/partner_id", 1, 1},
        {14, 0x0E04800B, "/@/show/lacp/interface/__readonly__/interface", 0, 1}, // foreign
        {99, 0xAB04000C, "/@/show/lacp/interface/__readonly__/channel-group", 0, 0},
        {4, 0x11050001, "/@/clear/spanning-tree/counters/vlan/i0", 0, 1},
        {4, 0x12050001, "/@/clear/spanning-tree/counters/vlan/i0", 0, 1},
        {9, 0x11050001, "/@/show/spanning-tree/vlan/i0", 0, 0},
        {6, 0x01050002, "/@/debug/spanning-tree/events/detail", 0, 1},
        {8, 0x11050004, "/@/clear/spanning-tree/counters/vlan/i0", 0, 1}, // its number names position 2
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.cid) + "/" + std::to_string(c.attr));
        // 9 here and 7 below are values that no row expects, so a call that leaves an output
        // unwritten fails the comparison.
        uint8_t is_key = 9;
        const char *path = nullptr;
        cmd_exact_path_found = 7;
        Trace t = trace([&] { path = cmd_path_get(c.cid, c.attr, &is_key); });
        EXPECT_EQ(text(path), c.path);
        EXPECT_EQ(is_key, c.is_key);
        EXPECT_EQ(cmd_exact_path_found, c.exact);
        EXPECT_EQ(t.out, "");
        EXPECT_EQ(t.log, Log{});
        EXPECT_EQ(text(cmd_path_get(c.cid, c.attr, nullptr)), c.path);
        // Any kind other than 0, 1 and 2 is the cli path.
        for (uint32_t kind : {3u, 4u, 100u, 0xFFFFFFFFu}) {
            // cmd_xmlpath_get reports the key nibble itself and cmd_path_get only 0 or 1, so the
            // two agree just on zero or not. For 0x30040006 they are 5 and 1.
            uint32_t key = 99;
            EXPECT_EQ(text(cmd_xmlpath_get(c.cid, c.attr, &key, kind)), c.path) << kind;
            EXPECT_EQ(key != 0, c.is_key != 0);
        }
    }
}

TEST_F(Getters, KindsAndTheKeyNibble) {
    struct Case {
        int32_t cid;
        uint32_t attr;
        const char *yes, *no, *ro; // null: no such path
        uint32_t key;
    };
    const Case cases[] = {
        {2, 0x11040001, "/configure/interface/__XML__MODE_if-ethernet/lacp/rate",
         "/configure/interface/__XML__MODE_if-ethernet/no/lacp/rate", nullptr, 0},
        {8, 0x30040006,
         "/show/lacp/neighbor/__XML__OPT_Cmd_show_lacp_neighbor___readonly__/__readonly__"
         "/TABLE_interface/ROW_interface/partner_id",
         nullptr, "/__readonly__/TABLE_interface/ROW_interface/partner_id", 5},
        {12, 0x30040008, nullptr, nullptr, "/__readonly__/system-priority", 1},
        {2, 0x30FF0002, nullptr, nullptr, "/__readonly__/sessions", 1},
    };
    // Needed by the last row alone: its component byte 0xFF means the current component, and
    // number 300 selects table index 299. The other rows carry their own component byte and ignore
    // this.
    cmd_comp_index = 300;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.cid) + "/" + std::to_string(c.attr));
        const char *const expected[] = {c.yes, c.no, c.ro};
        // The kind doubles as the index into `expected`: 0 is yes, 1 is no, 2 is readonly.
        for (uint32_t kind = 0; kind < 3; ++kind) {
            uint32_t key = 99;
            Trace t;
            const char *path = nullptr;
            t = trace([&] { path = cmd_xmlpath_get(c.cid, c.attr, &key, kind); });
            EXPECT_EQ(text(path), text(expected[kind])) << kind;
            // The key nibble's value, also when the path is missing.
            EXPECT_EQ(key, c.key) << kind;
            EXPECT_EQ(t.out, "");
            EXPECT_EQ(t.log, Log{});
            EXPECT_EQ(text(cmd_xmlpath_get(c.cid, c.attr, nullptr, kind)), text(expected[kind]));
        }
        // The two named getters must agree with kinds 0 and 1. The key is set back to 99 between
        // them so that each has to write it.
        uint32_t key = 99;
        EXPECT_EQ(text(cmd_yesPath_get(c.cid, c.attr, &key)), text(c.yes));
        EXPECT_EQ(key, c.key);
        key = 99;
        EXPECT_EQ(text(cmd_noPath_get(c.cid, c.attr, &key)), text(c.no));
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(text(cmd_yesPath_get(c.cid, c.attr, nullptr)), text(c.yes));
        EXPECT_EQ(text(cmd_noPath_get(c.cid, c.attr, nullptr)), text(c.no));
    }
}

// The getters' failures: the error texts of the search from cmd_path_get,
// null from the others, and the key output left alone.
TEST_F(Getters, NoEntryFound) {
    struct Case {
        // Matters only for ids with the byte 0xFF, which take their component from here.
        int32_t comp_index; // the host's current component
        uint32_t attr;
        const char *err; // what cmd_path_get returns
        std::string out;
        Log log;
    };
    // The second row is the foreign id 0x0E04800B without its 0x8000 bit, and it is not found:
    // that bit takes part in the match. A byte of 0xFF with current component 0 ends in the same
    // log line as a byte of 0.
    const Case cases[] = {
        {0, 0x11040063, not_found, "", {}},
        {0, 0x0E04000B, not_found, "", {}},
        {0, 0x11010001, no_xml, "", {}}, // no table
        {0, 0x11020001, no_xml, "cmd_path_get: invalid attribute index 1 component 2\n", {}},
        {0, 0x11000001, no_xml, "", {{5, "cmd_path_get: invalid component index 0\n"}}},
        {0, 0x11FF0001, no_xml, "", {{5, "cmd_path_get: invalid component index 0\n"}}},
        {3, 0x0CFF0001, not_found, "", {}}, // the shared unit's ids carry 3, not 0xFF
        {4, 0x11FF0001, not_found, "", {}},
        {1, 0x11FF0001, no_xml, "", {}},
        {301, 0x11FF0001, no_xml, "", {{5, "cmd_path_get: invalid component index 301\n"}}},
        {-1, 0x11FF0001, nullptr, "", {}}, // no current component: null, silently
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.comp_index) + "/" + std::to_string(c.attr));
        cmd_comp_index = c.comp_index;
        uint8_t is_key = 9;
        // A non-null start value tells a returned null from a path that was never assigned.
        const char *path = "unset";
        Trace t = trace([&] { path = cmd_path_get(2, c.attr, &is_key); });
        EXPECT_EQ(text(path), text(c.err));
        EXPECT_EQ(is_key, 9);
        EXPECT_EQ(t.out, c.out);
        EXPECT_EQ(t.log, c.log);

        // The expected output is the same as for cmd_path_get, so the messages name that function
        // even when cmd_xmlpath_get ran the search.
        for (uint32_t kind : {0u, 1u, 2u, 3u}) {
            uint32_t key = 99;
            t = trace([&] { path = cmd_xmlpath_get(2, c.attr, &key, kind); });
            EXPECT_EQ(path, nullptr);
            EXPECT_EQ(key, 99u);
            EXPECT_EQ(t.out, c.out);
            EXPECT_EQ(t.log, c.log);
        }
        uint32_t key = 99;
        t = trace([&] {
            EXPECT_EQ(cmd_yesPath_get(2, c.attr, &key), nullptr);
            EXPECT_EQ(cmd_noPath_get(2, c.attr, &key), nullptr);
        });
        EXPECT_EQ(key, 99u);
    }
}

TEST_F(Getters, CurrentComponentRedirectsFFIds) {
    cmd_comp_index = 300;
    EXPECT_STREQ(cmd_path_get(2, 0x11FF0001, nullptr), "/@/show/telemetry/summary");
    EXPECT_STREQ(cmd_yesPath_get(2, 0x11FF0001, nullptr), "/show/telemetry/summary");
    cmd_comp_index = 4;
    // The current component picks the table but does not rewrite the id. Component 4 has an entry
    // 0x11040001, yet 0x11FF0001 does not match it.
    EXPECT_STREQ(cmd_path_get(2, 0x11FF0001, nullptr), not_found);
    cmd_comp_index = -1;
    EXPECT_EQ(cmd_path_get(2, 0x11FF0001, nullptr), nullptr);
    cmd_comp_index = 300;
    EXPECT_STREQ(cmd_path_get(2, 0x30FF0002, nullptr), "/@/show/telemetry/summary/__readonly__/sessions");
    // Ids with a component byte of their own ignore the current component.
    EXPECT_STREQ(cmd_path_get(4, 0x11040001, nullptr), "/configure/interface@/lacp/rate");
}

// The second result overwrites the first: read through the first pointer,
// the buffer shows the end of the second path, or, when the second is
// shorter, the first path's head followed by the second path.
TEST_F(Getters, OneSharedBuffer) {
    const std::string longer = "/@/show/lacp/interface/__readonly__/channel-group";
    const std::string shorter = "/@/show/lacp/neighbor";
    const char *first = cmd_path_get(14, 0x3004000C, nullptr);
    ASSERT_STREQ(first, longer.c_str());
    const char *second = cmd_path_get(8, 0x01040005, nullptr);
    ASSERT_STREQ(second, shorter.c_str());
    // Paths are built to end at the same byte of the buffer. With lengths 49 and 21 the second
    // starts 28 bytes after the first, and the first pointer now reads
    // "/@/show/lacp/interface/__rea/@/show/lacp/neighbor".
    EXPECT_EQ(second, first + (longer.size() - shorter.size()));
    EXPECT_EQ(std::string(first), longer.substr(0, longer.size() - shorter.size()) + shorter);

    // Now the shorter path comes first. Its pointer lies 21 characters before the common end, so
    // after the longer path is built it reads "_interface/partner_id".
    first = cmd_path_get_from_entry(3, 4);
    ASSERT_STREQ(first, shorter.c_str());
    second = cmd_yesPath_get(8, 0x30040006, nullptr);
    ASSERT_NE(second, nullptr);
    const std::string second_text = second;
    EXPECT_EQ(std::string(first), second_text.substr(second_text.size() - shorter.size()));
}

TEST_F(Getters, CliPathOfAnEntryPosition) {
    struct Case {
        // Both are 0-based positions, used without an attribute id or the current component. Index
        // 299 is therefore the component that the tests above select as number 300.
        int32_t comp_idx, entry_idx;
        const char *path;
    };
    const Case cases[] = {
        {3, 0, "/configure/interface@/lacp/rate"},
        {3, 11, "/@/show/lacp/interface/__readonly__/channel-group"},
        {3, 10, "/@/show/lacp/interface/__readonly__/interface"},
        {3, 12, nullptr}, // the terminator entry
        {2, 1, "@/configure/interface@/name"},
        {2, 7, nullptr},
        {299, 1, "/@/show/telemetry/summary/__readonly__/sessions"},
        {299, 2, nullptr},
        {1, 0, nullptr}, // the empty table's terminator
    };
    for (const Case &c : cases) {
        const char *path = "unset";
        Trace t = trace([&] { path = cmd_path_get_from_entry(c.comp_idx, c.entry_idx); });
        EXPECT_EQ(text(path), text(c.path)) << c.comp_idx << "/" << c.entry_idx;
        EXPECT_EQ(t.out, "");
        EXPECT_EQ(t.log, Log{});
    }
}

// Without memory for the shared buffer every getter returns null, and
// cmd_path_get null rather than an error text; the key is still reported.
TEST(GettersFresh, SharedBufferAllocationFailure) {
    // The shared buffer, once allocated, stays for the life of the process, so earlier tests would
    // leave nothing to fail here.
    in_fresh_process([] {
        // Sizing comes before the failures are switched on, so it succeeds and the count below
        // covers the getters alone.
        ASSERT_EQ(cmd_paths_table_sizing(), 1);
        // Far more failures than the five calls below can use up, so none of them gets memory.
        cmdpaths_test::fail_allocations(1000);
        uint8_t is_key = 9;
        uint32_t key = 99;
        Trace t = trace([&] {
            EXPECT_EQ(cmd_path_get(8, 0x30040006, &is_key), nullptr);
            EXPECT_EQ(cmd_xmlpath_get(8, 0x30040006, &key, 2), nullptr);
            EXPECT_EQ(cmd_yesPath_get(2, 0x11040001, nullptr), nullptr);
            EXPECT_EQ(cmd_noPath_get(2, 0x11040001, nullptr), nullptr);
            EXPECT_EQ(cmd_path_get_from_entry(3, 0), nullptr);
        });
        // The keys arrive although the paths are null: a getter reports the key of the entry it
        // found whether or not a buffer can be had.
        EXPECT_EQ(is_key, 1);
        EXPECT_EQ(key, 5u);
        EXPECT_EQ(t.out, "");
        EXPECT_EQ(t.log, Log{});
        EXPECT_EQ(cmdpaths_test::allocations_seen(), 5) << "every call tries again";

        // Ends the failures and starts the count afresh, which is why three successful calls can
        // be checked against a single allocation. It also shows that an earlier failure is not
        // remembered.
        cmdpaths_test::fail_allocations(0);
        EXPECT_STREQ(cmd_path_get_from_entry(3, 0), "/configure/interface@/lacp/rate");
        EXPECT_STREQ(cmd_path_get(8, 0x30040006, nullptr),
                     "/@/show/lacp/neighbor/__readonly__/TABLE_interface/partner_id");
        EXPECT_STREQ(cmd_xmlpath_get(8, 0x30040006, nullptr, 2),
                     "/__readonly__/TABLE_interface/ROW_interface/partner_id");
        EXPECT_EQ(cmdpaths_test::allocations_seen(), 1) << "the buffer is allocated once";
    });
}
