// SPDX-License-Identifier: Apache-2.0
// Texts full of what C++ literals and comments trip over (quotes,
// backslashes, trigraph look-alikes, control characters, non-ASCII bytes,
// escapes followed by digits, very long texts) reach the generated tables
// byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "cmd_paths.h"

namespace {

const comp_info_def &hostile() { return comp_info_table_def[0]; }

std::string expand(int entry_idx, uint32_t off_pos)
{
    static char buf[CMD_PATH_BUF_SIZE];
    const auto &u = hostile();
    const char *p = cmd_path_complete(u.entries, entry_idx, u.path_pool, off_pos, off_pos + 4,
                                      off_pos + 8, buf, buf + sizeof buf);
    return p ? p : "(none)";
}

const std::string long_component(30000, 'x');

TEST(HostileTexts, ReachThePathsUnchanged)
{
    const std::string want[] = {
        "/h@/quote\"back\\slash",
        "/h@/tri\?\?=graph\?\?/x\?\?'",
        "/h@/ctl\001\t\n\r\177\033",
        "/h@/utf\303\251\344\270\255",
        "/h@/hexlike\\x41BC\\0011",
        std::string("/h@/digits\001") + "23\177" + "7",
        "/h@/comment*/end\\",
        "/h@/~" + long_component,
        "/h@/~" + long_component + "/more",
        "/h@/list",
    };
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(expand(i, 12), want[i]) << "row " << i;
    EXPECT_EQ(expand(9, 32), "/y/\002\"\\\?");
    EXPECT_STREQ(hostile().path_pool + hostile().entries[8].cli_off, "/more");
}

TEST(HostileTexts, ReachTheEnumerationNamesUnchanged)
{
    const auto &u = hostile();
    const cmd_enum_item *list = u.enum_table + u.entries[9].enum_idx;
    const std::string want[] = {"say \"hi\"", "back\\slash", "tab\there", std::string(5000, 'n'),
                                "ends\\"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list[i].value, i);
        EXPECT_EQ(u.enum_pool + list[i].name_off, want[i]);
    }
    EXPECT_EQ(list[5].name_off, 0u);
}

} // namespace
