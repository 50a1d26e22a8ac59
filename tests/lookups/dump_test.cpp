// SPDX-License-Identifier: Apache-2.0
// The table dump: every mode's listing compared as whole text, the "no
// table" cases with their bounds messages, and the shared buffer's use.
#include "cmd_paths.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using cmdpaths_test::LogLine;
using cmdpaths_test::StdoutCapture;

namespace {
constexpr int32_t lacp = 3;

std::string dump(int32_t comp_num, int32_t mode) {
    StdoutCapture out;
    cmd_path_show(comp_num, mode);
    return out.text();
}

constexpr const char *yes_prio =
    "/configure/__XML__MODE__exec_configure/lacp/system-priority/prio/__XML__PARAM_value";
constexpr const char *no_prio =
    "/configure/__XML__MODE__exec_configure/no/lacp/system-priority/prio/__XML__PARAM_value";

// The lines of the yes listing (kind digit 0) and of the no listing (kind
// digit 1), by entry position; entries 2 to 5 have no no path.
const std::string yes1 =
    "   1    1 0x11030001    2 0 /configure/interface/ethernet/__XML__MODE_if-ethernet/lacp/"
    "port-priority/port-pri/__XML__PARAM_value\n";
const std::string no1 =
    "   1    1 0x11030001    2 1 /configure/interface/ethernet/__XML__MODE_if-ethernet/no/lacp/"
    "port-priority/port-pri/__XML__PARAM_value\n";
const std::string yes2 = "  -2 1004 0x110383ec    2 0 "
                         "/configure/interface/ethernet/__XML__MODE_if-ethernet/lacp/"
                         "port-priority/port-pri\n";
const std::string yes3 = "   3    3 0x11030003    4 0 /show/lacp/counters\n";
const std::string yes4 = "   4    4 0x15030004    4 0 /show/lacp/counters/"
                         "__XML__OPT_Cmd_show_lacp_counters___readonly__/__readonly__/"
                         "TABLE_counters/ROW_counters/rx\n";
const std::string yes5 = "  -5    5 0x15038005    4 0 /show/lacp/counters/"
                         "__XML__OPT_Cmd_show_lacp_counters___readonly__/__readonly__/"
                         "TABLE_counters/ROW_counters/tx\n";
const std::string yes6 = std::string("   6    6 0x11030006    6 0 ") + yes_prio + "\n";
const std::string no6 = std::string("   6    6 0x11030006    6 1 ") + no_prio + "\n";

TEST(TableDump, CliListing) {
    EXPECT_EQ(dump(lacp, 0),
              "   1    1 0x11030001    2 /configure/interface@/lacp/port-priority/port-pri\n"
              "  -2 1004 0x110383ec    2 /configure/interface@/lacp/port-priority/port-pri\n"
              "   3    3 0x11030003    4 /@/show/lacp/counters\n"
              "   4    4 0x15030004    4 /@/show/lacp/counters/__readonly__/TABLE_counters/rx\n"
              "  -5    5 0x15038005    4 /@/show/lacp/counters/__readonly__/TABLE_counters/tx\n"
              "   6    6 0x11030006    6 /configure@/lacp/system-priority/prio\n");
}

// Mode 1 gives an entry's no line right after its yes line.
TEST(TableDump, YesAndNoListing) {
    EXPECT_EQ(dump(lacp, 1), yes1 + no1 + yes2 + yes3 + yes4 + yes5 + yes6 + no6);
}

TEST(TableDump, YesListing) {
    EXPECT_EQ(dump(lacp, 2), yes1 + yes2 + yes3 + yes4 + yes5 + yes6);
}

TEST(TableDump, NoListing) { EXPECT_EQ(dump(lacp, 3), no1 + no6); }

TEST(TableDump, ReadonlyListingCarriesKindDigitZero) {
    EXPECT_EQ(dump(lacp, 4),
              "   4    4 0x15030004    4 0 /__readonly__/TABLE_counters/ROW_counters/rx\n"
              "  -5    5 0x15038005    4 0 /__readonly__/TABLE_counters/ROW_counters/tx\n");
}

TEST(TableDump, OtherModesPrintNothing) {
    for (int32_t mode : {5, -1, 100}) EXPECT_EQ(dump(lacp, mode), "") << "mode " << mode;
}

// The component is taken by number: number 4 is the unit after lacp.
TEST(TableDump, TakesComponentNumber) {
    EXPECT_EQ(dump(4, 0), "   1    1 0x11040001    2 /@/show/other\n");
}

TEST(TableDump, NoTableCases) {
    struct Case {
        int32_t comp_num;
        const char *printed;
        std::vector<LogLine> logged;
    };
    const Case cases[] = {
        {0, "no table", {{5, "cmd_path_get: invalid component index 0\n"}}},
        {6, "no table", {{5, "cmd_path_get: invalid component index 6\n"}}},
        {-7, "no table", {{5, "cmd_path_get: invalid component index -7\n"}}},
        {1, "no table", {}},
        {2, "cmd_path_get: invalid attribute index 1 component 2\nno table", {}},
    };
    for (const Case &c : cases) {
        cmdpaths_test::clear_log();
        EXPECT_EQ(dump(c.comp_num, 0), c.printed) << "component " << c.comp_num;
        EXPECT_EQ(cmdpaths_test::log_lines(), c.logged) << "component " << c.comp_num;
    }
}

// "no table" ends without a newline: what follows continues the line.
TEST(TableDump, NoTableLeavesLineOpen) {
    StdoutCapture out;
    cmd_path_show(1, 0);
    std::printf("|next\n");
    EXPECT_EQ(out.text(), "no table|next\n");
}

// Mode 1 builds an entry's no path directly in front of its yes path, so
// after the dump the buffer ends with the last entry's no path and yes path
// side by side; the earlier getter result is gone.
TEST(TableDump, BothPathsOfAnEntryShareTheBuffer) {
    const char *earlier = cmd_path_get(4, 0x11030003, nullptr);
    ASSERT_STREQ(earlier, "/@/show/lacp/counters");
    const char *buf_end = earlier + std::strlen(earlier) + 1;

    (void)dump(lacp, 1);

    const char *yes = buf_end - (std::strlen(yes_prio) + 1);
    const char *no = yes - (std::strlen(no_prio) + 1);
    EXPECT_STREQ(yes, yes_prio);
    EXPECT_STREQ(no, no_prio);
    EXPECT_STRNE(earlier, "/@/show/lacp/counters");
}

// A yes path that leaves less than two bytes in front of it: the no path is
// built in the whole buffer instead, after the yes line was printed.
TEST(TableDump, NoPathBehindAFullYesPath) {
    const std::string yes = "/" + std::string(CMD_PATH_BUF_SIZE - 3, 'y');
    EXPECT_EQ(dump(5, 1), "   1    1 0x11050001    2 0 " + yes + "\n" +
                              "   1    1 0x11050001    2 1 /no/wide\n");
}

// An output installed with cmdpaths_set_output receives each message, as
// one text, in place of standard output; the system log is unchanged.
struct Messages {
    std::vector<std::string> texts;
    static void write(void *ctx, const char *text, size_t len) {
        EXPECT_EQ(text[len], '\0');
        static_cast<Messages *>(ctx)->texts.emplace_back(text, len);
    }
};

// The messages of `call` through an output, and what reached standard output.
template <class Call>
std::pair<std::vector<std::string>, std::string> through_output(Call call) {
    Messages got;
    const cmdpaths_output output{Messages::write, &got};
    StdoutCapture out;
    EXPECT_EQ(cmdpaths_set_output(&output), nullptr);
    call();
    EXPECT_EQ(cmdpaths_set_output(nullptr), &output);
    return {got.texts, out.text()};
}

TEST(TableDumpOutput, TakesEveryLineInsteadOfStandardOutput) {
    cmdpaths_test::clear_log();
    const auto [lines, printed] = through_output([] {
        cmd_path_show(lacp, 1);
        cmd_path_show(2, 0);
        cmd_path_show(0, 0);
    });
    EXPECT_EQ(printed, "");
    EXPECT_EQ(lines, (std::vector<std::string>{yes1, no1, yes2, yes3, yes4, yes5, yes6, no6,
                                               "cmd_path_get: invalid attribute index 1 component 2\n",
                                               "no table", "no table"}));
    EXPECT_EQ(cmdpaths_test::log_lines(),
              (std::vector<LogLine>{{5, "cmd_path_get: invalid component index 0\n"}}));
    // Standard output again once the output is taken away.
    EXPECT_EQ(dump(lacp, 2), yes1 + yes2 + yes3 + yes4 + yes5 + yes6);
}

// A line longer than the output's own buffer comes whole; without memory for
// it, its first 1023 bytes.
TEST(TableDumpOutput, LongLineComesWhole) {
    const std::string yes = "   1    1 0x11050001    2 0 /" + std::string(CMD_PATH_BUF_SIZE - 3, 'y') + "\n";
    EXPECT_EQ(through_output([] { cmd_path_show(5, 2); }).first, std::vector<std::string>{yes});
    cmd_path_show(5, 99); // the shared path buffer exists: the failing allocation is the text's
    const auto [cut, printed] = through_output([] {
        cmdpaths_test::fail_allocations(1);
        cmd_path_show(5, 2);
        cmdpaths_test::fail_allocations(0);
    });
    EXPECT_EQ(cut, std::vector<std::string>{yes.substr(0, 1023)});
    EXPECT_EQ(printed, "");
}

TEST(TableDumpOutput, NullWriteDiscards) {
    const cmdpaths_output none{nullptr, nullptr};
    StdoutCapture out;
    cmdpaths_set_output(&none);
    cmd_path_show(lacp, 0);
    cmdpaths_set_output(nullptr);
    EXPECT_EQ(out.text(), "");
}

// The output runs with no lock of the library held: it may call the library,
// here one that prints (into the same output) and one that replaces it.
TEST(TableDumpOutput, OutputMayCallTheLibrary) {
    struct Reentrant {
        std::vector<std::string> texts;
        const cmdpaths_output *self = nullptr;
        static void write(void *ctx, const char *text, size_t len) {
            auto *r = static_cast<Reentrant *>(ctx);
            r->texts.emplace_back(text, len);
            if (r->texts.size() == 1) {
                EXPECT_EQ(cmd_paths_check_bounds(1, 0, nullptr), 0);
                EXPECT_EQ(cmdpaths_set_output(nullptr), r->self);
            }
        }
    } r;
    const cmdpaths_output output{Reentrant::write, &r};
    r.self = &output;
    StdoutCapture out;
    cmdpaths_set_output(&output);
    cmd_path_show(4, 0);
    cmd_path_show(1, 0);
    EXPECT_EQ(r.texts, (std::vector<std::string>{"   1    1 0x11040001    2 /@/show/other\n",
                                                 "cmd_path_get: invalid attribute index 1 component 2\n"}));
    EXPECT_EQ(out.text(), "no table");
}

// Run in a fresh process, where the shared buffer does not exist yet.
TEST(TableDumpDeathTest, PrintsNothingWithoutBuffer) {
    GTEST_FLAG_SET(death_test_style, cmdpaths_test::fresh_process_style());
    EXPECT_EXIT(
        {
            if (cmd_paths_table_sizing() != 1) std::_Exit(2);
            StdoutCapture out;
            cmdpaths_test::fail_allocations(1);
            cmd_path_show(lacp, 0);
            cmdpaths_test::fail_allocations(0);
            std::_Exit(out.text().empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
} // namespace
