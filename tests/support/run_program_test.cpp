// SPDX-License-Identifier: Apache-2.0
// The judge of a refused command line, over made-up outcomes: it passes the
// one shape of a refusal and nothing near it.
#include "run_program.h"

#include <gtest/gtest.h>

namespace {

using cmdpaths_test::Outcome;

TEST(Refused, OnlyStatusTwoSilenceAndOneLine)
{
    const std::vector<std::string> argv{"/build/tools/cmdpaths", "diff", "a b", ""};
    struct Case {
        Outcome r;
        std::string err;
        bool refused;
    };
    const Case cases[] = {
        {{2, "", "cmdpaths diff: NEW 'x': not a file\n"}, "cmdpaths diff: NEW 'x': not a file\n", true},
        {{2, "", "cmdpaths diff: NEW 'x': the tables break 2 invariants\n"}, "cmdpaths diff: NEW 'x': the tables ...", true},
        {{1, "", "cmdpaths diff: NEW 'x': not a file\n"}, "cmdpaths diff: NEW 'x': not a file\n", false},
        {{2, "a line\n", "cmdpaths diff: NEW 'x': not a file\n"}, "cmdpaths diff: NEW 'x': not a file\n", false},
        {{2, "", "cmdpaths diff: NEW 'x': not a file\nand more\n"}, "cmdpaths diff: NEW 'x': ...", false},
        {{2, "", "cmdpaths diff: NEW 'x': the tables"}, "cmdpaths diff: NEW 'x': the tables...", false},
        {{2, "", "cmdpaths diff: OLD 'x': the tables\n"}, "cmdpaths diff: NEW 'x': the tables...", false},
        {{2, "", "cmdpaths diff: NEW 'x': not a file.\n"}, "cmdpaths diff: NEW 'x': not a file\n", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bool(cmdpaths_test::refused(argv, c.r, c.err)), c.refused) << c.r.status << " " << c.r.err;
    // A failure names the program and the arguments as given, and shows all
    // it printed.
    const testing::AssertionResult failed = cmdpaths_test::refused(argv, {1, "out", "err\n"}, "want\n");
    EXPECT_EQ(std::string(failed.message()),
              "cmdpaths diff 'a b' ''\n"
              "  is to exit with status 2, print nothing, and write one line to standard error, \"want\\n\"\n"
              "  exit status: 1\n  standard output: \"out\"\n  standard error: \"err\\n\"");
}

} // namespace
