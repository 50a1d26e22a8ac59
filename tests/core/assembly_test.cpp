// SPDX-License-Identifier: Apache-2.0
// Path assembly from the end of a caller's buffer, over the lacp entries of
// the main catalogue (component index 3). The expanded paths below are
// written out by hand from the entries' tails, depths and parents.
#include <cstring>
#include <optional>
#include <vector>

#include "core_test.h"

using namespace core_test;

namespace {
struct Kind {
    const char *name;
    uint32_t off_pos, depth_pos, parent_pos;
};
constexpr Kind cli{"cli", 12, 16, 20};
constexpr Kind yes{"yes", 32, 36, 40};
constexpr Kind no{"no", 44, 48, 52};
constexpr Kind ro{"readonly", 56, 60, 64};

const comp_info_def &lacp = comp_info_table_def[3];

// A buffer of `size` bytes of '#', assembled into.
struct Buffer {
    std::vector<char> bytes;
    explicit Buffer(size_t size) : bytes(size, '#') {}
    char *lo() { return bytes.data(); }
    char *hi() { return bytes.data() + bytes.size(); }
    char *complete(int32_t entry_idx, const Kind &k) {
        return cmd_path_complete(lacp.entries, entry_idx, lacp.path_pool, k.off_pos, k.depth_pos,
                                 k.parent_pos, lo(), hi());
    }
    // Offset of a result in the buffer.
    long at(const char *p) const { return p - bytes.data(); }
    // True when every byte in [from, to) is still '#'.
    bool untouched(size_t from, size_t to) const {
        for (size_t i = from; i < to; ++i)
            if (bytes[i] != '#') return false;
        return true;
    }
};
} // namespace

TEST(Assembly, ExpandsEveryPathOfTheLacpEntries) {
    using Path = std::optional<std::string>;
    struct Case {
        int32_t entry;
        Path cli, yes, no, ro;
    };
    const std::string ifmode = "/configure/interface/__XML__MODE_if-ethernet";
    const Case cases[] = {
        {0, "/configure/interface@/lacp/rate", ifmode + "/lacp/rate", ifmode + "/no/lacp/rate", {}},
        {1, "/configure/interface@/lacp/port-priority/port-pri",
         ifmode + "/lacp/port-priority/port-pri", {}, {}},
        // An empty tail takes exactly `depth` components of its parent.
        {2, "/configure/interface@/lacp/port-priority/port-pri",
         ifmode + "/lacp/port-priority/port-pri/__XML__PARAM_value",
         ifmode + "/no/lacp/port-priority/port-pri/__XML__PARAM_value", {}},
        // '@' is an ordinary character: two components are "/configure/interface@".
        {3, "/configure/interface@/lacp/suspend-individual", ifmode + "/lacp/suspend-individual",
         ifmode + "/no/lacp/suspend-individual", {}},
        {4, "/@/show/lacp/neighbor", "/show/lacp/neighbor", {}, {}},
        {5, "/@/show/lacp/neighbor/__readonly__/TABLE_interface/partner_id",
         "/show/lacp/neighbor/__XML__OPT_Cmd_show_lacp_neighbor___readonly__/__readonly__"
         "/TABLE_interface/ROW_interface/partner_id",
         {},
         "/__readonly__/TABLE_interface/ROW_interface/partner_id"},
        {6, "/@/clear/lacp/counters/interface/if0", {}, {}, {}},
        // The parent belongs to another command with another command id.
        {7, "/@/show/lacp/system-identifier/__readonly__/system-priority", {}, {},
         "/__readonly__/system-priority"},
        {8, "/@/show/lacp/system-identifier/__readonly__/system-mac", {}, {},
         "/__readonly__/system-mac"},
        {9, "/@/show/lacp/interface/if0", {}, {}, {}},
        {10, "/@/show/lacp/interface/__readonly__/interface", {}, {}, {}},
        {11, "/@/show/lacp/interface/__readonly__/channel-group", {}, {}, {}},
        {12, {}, {}, {}, {}}, // the terminator entry has no path
    };
    for (const Case &c : cases) {
        const std::pair<const Kind &, const Path &> kinds[] = {
            {cli, c.cli}, {yes, c.yes}, {no, c.no}, {ro, c.ro}};
        for (const auto &[kind, expected] : kinds) {
            SCOPED_TRACE(std::to_string(c.entry) + " " + kind.name);
            Buffer buf(CMD_PATH_BUF_SIZE);
            const char *result = buf.complete(c.entry, kind);
            if (!expected) {
                EXPECT_EQ(result, nullptr);
                EXPECT_TRUE(buf.untouched(0, buf.bytes.size()));
                continue;
            }
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(result, buf.hi() - expected->size() - 1);
            EXPECT_EQ(std::string(result), *expected);
            EXPECT_TRUE(buf.untouched(0, size_t(buf.at(result))));
        }
    }
}

// Entry 11's cli path: its tail "/channel-group" and the prefixes
// "/__readonly__", "/interface", "/show/lacp" and "/@" of its ancestors.
TEST(Assembly, ByteByByteInBuffersOfEverySize) {
    struct Case {
        size_t size;
        long start;
        std::string text;
    };
    const Case cases[] = {
        {40000, 39950, "/@/show/lacp/interface/__readonly__/channel-group"},
        {50, 0, "/@/show/lacp/interface/__readonly__/channel-group"}, // fills it exactly
        {49, 0, "@/show/lacp/interface/__readonly__/channel-group"},
        // "/show/lacp" ends on the first byte: '@' takes its first character.
        {48, 0, "@show/lacp/interface/__readonly__/channel-group"},
        {40, 1, "@/interface/__readonly__/channel-group"},
        {16, 0, "@/channel-group"},
        {15, 0, "@channel-group"}, // the tail fills the buffer, "/__readonly__" does not fit
        {14, 12, "!"},
        {10, 8, "!"},
        {2, 0, "!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        Buffer buf(c.size);
        const char *result = buf.complete(11, cli);
        EXPECT_EQ(buf.at(result), c.start);
        EXPECT_EQ(std::string(buf.bytes.data() + c.start, c.size - size_t(c.start)),
                  c.text + '\0');
        EXPECT_TRUE(buf.untouched(0, size_t(c.start)));
    }
}

TEST(Assembly, TailAloneFitsExactly) {
    const std::string path = "/@/clear/lacp/counters/interface/if0";
    Buffer fits(path.size() + 1);
    EXPECT_EQ(fits.complete(6, cli), fits.lo());
    EXPECT_EQ(std::string(fits.bytes.data(), fits.bytes.size()), path + '\0');

    Buffer short_by_one(path.size());
    const char *result = short_by_one.complete(6, cli);
    EXPECT_EQ(result, short_by_one.hi() - 2);
    EXPECT_EQ(std::string(result, 2), std::string("!\0", 2));
    EXPECT_TRUE(short_by_one.untouched(0, path.size() - 2));
}

// A shorter path assembled over a longer one leaves the longer one's head in
// front of it.
TEST(Assembly, BytesInFrontKeepTheEarlierResult) {
    Buffer buf(200);
    const char *first = buf.complete(11, cli);
    const std::string first_text = first;
    const char *second = buf.complete(4, cli);
    EXPECT_STREQ(second, "/@/show/lacp/neighbor");
    EXPECT_EQ(std::string(first, size_t(second - first)),
              first_text.substr(0, first_text.size() - std::strlen(second)));
    EXPECT_TRUE(buf.untouched(0, size_t(buf.at(first))));
}
