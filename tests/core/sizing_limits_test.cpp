// SPDX-License-Identifier: Apache-2.0
// The largest catalogue that sizes: 9999 descriptors, 99999 entries at
// index 0 and one at index 9998.
#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "core_test.h"

using namespace core_test;

TEST(SizingLimits, LastDescriptorAndLastEntryInReach) {
    struct Case {
        int32_t comp_idx, entry_idx;
        int32_t result;
        std::string out;
        Log log;
    };
    // Arguments count from 0 and the messages from 1, so entry 99999 is reported as 100000. Index
    // 9999 is the empty descriptor that ends the table: its refusal goes to the log and leaves
    // `out` empty, unlike the two for entries.
    const Case cases[] = {
        {0, 99998, 1, "", {}},
        {0, 99999, 0, "cmd_path_get: invalid attribute index 100000 component 1\n", {}},
        {9997, 0, 1, "", {}},
        {9998, 0, 1, "", {}},
        {9998, 1, 0, "cmd_path_get: invalid attribute index 2 component 9999\n", {}},
        {9999, 0, 0, "", {{5, "cmd_path_get: invalid component index 10000\n"}}},
    };
    EXPECT_EQ(cmd_paths_table_sizing(), 1);
    for (const Case &c : cases) {
        // Neither 0 nor 1, so a result that was never assigned cannot pass for an answer.
        int32_t result = -5;
        Trace t = trace([&] { result = cmd_paths_check_bounds(c.comp_idx, c.entry_idx, nullptr); });
        EXPECT_EQ(result, c.result) << c.comp_idx << "/" << c.entry_idx;
        EXPECT_EQ(t.out, c.out);
        EXPECT_EQ(t.log, c.log);
    }
}

// Threads that make the first lookups of the process at the same moment all
// see the complete sizing, which is built once.
TEST(SizingLimits, ConcurrentFirstCallersSeeOneCompleteSizing) {
    for (int round = 0; round < 4; ++round) {
        // A sizing, once built, stays for the rest of the process, so each round needs a new one
        // to have first callers again.
        in_fresh_process([] {
            constexpr int thread_count = 8;
            cmdpaths_test::fail_allocations(0);
            std::latch start(thread_count);
            std::atomic<int> wrong{0};
            std::vector<std::thread> threads;
            for (int i = 0; i < thread_count; ++i) {
                threads.emplace_back([&, i] {
                    start.arrive_and_wait();
                    // Odd threads ask for the sizing itself and even ones for the last descriptor,
                    // so both ways in compete to build it. The two checks that follow probe the
                    // far ends: the last entry of the largest table and the last descriptor.
                    const int32_t first = i % 2 ? cmd_paths_table_sizing()
                                                : cmd_paths_check_bounds(9998, 0, nullptr);
                    if (first != 1 || cmd_paths_check_bounds(0, 99998, nullptr) != 1 ||
                        cmd_paths_check_bounds(9998, 0, nullptr) != 1)
                        ++wrong;
                });
            }
            for (std::thread &t : threads) t.join();
            EXPECT_EQ(wrong.load(), 0);
            EXPECT_EQ(cmdpaths_test::allocations_seen(), 1);
        });
    }
}
