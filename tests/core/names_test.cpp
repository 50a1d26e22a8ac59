// SPDX-License-Identifier: Apache-2.0
// Component names and numbers, over the 301 names of the main catalogue.
#include <algorithm>
#include <climits>

#include "core_test.h"

using namespace core_test;

TEST(ComponentNames, NameGivesItsNumber) {
    struct Case {
        const char *name;
        int32_t number;
    };
    const Case cases[] = {{"zero", 0},      {"ntp", 1},          {"modes", 3}, {"lacp", 4},
                          {"u00123", 123}, {"telemetry", 300}};
    for (const Case &c : cases) {
        // The second argument must have no influence, so each name is looked up with three
        // different values of it.
        for (int32_t ignored : {0, 7, -1}) {
            int32_t number = -5;
            int32_t result = -5;
            Trace t = trace([&] { result = find_comp_index_from_name(c.name, ignored, &number); });
            EXPECT_EQ(result, 1) << c.name;
            EXPECT_EQ(number, c.number) << c.name;
            EXPECT_EQ(t.log, Log{}) << c.name;
            EXPECT_EQ(t.out, "") << c.name;
        }
    }
}

TEST(ComponentNames, UnknownNameIsLoggedAtDebug) {
    // A match must be whole and exact in case: a prefix, a longer word, a trailing space and the
    // empty name all fail. The filler names stop at u00299, so u00301 is unknown too.
    for (const char *name : {"Lacp", "LACP", "lac", "lacpx", "", "zero ", "u00301"}) {
        int32_t number = -5;
        int32_t result = -5;
        Trace t = trace([&] { result = find_comp_index_from_name(name, 3, &number); });
        EXPECT_EQ(result, 0) << name;
        EXPECT_EQ(number, -5) << name;
        // The expected text includes the line of the logging call in the library source, so moving
        // that call means changing the 39 here.
        EXPECT_EQ(t.log, (Log{{7, source + ":39 component " + name + " not found\n"}})) << name;
        EXPECT_EQ(t.out, "") << name;
    }
}

// The buffer is 32 bytes of '#'; `written` is what its first bytes hold
// afterwards, and the rest must still be '#'.
TEST(ComponentNames, NumberCopiesTheNameLikeStrncpy) {
    using namespace std::string_literals;
    struct Case {
        int32_t number;
        uint32_t size;
        std::string written;
    };
    // The s suffix keeps the zero bytes, at which a plain literal would be cut. Size 8 pads lacp
    // with four zeros, size 5 leaves room for one, and size 4 or less gives no terminator, yet the
    // call still returns 1.
    const Case cases[] = {
        {4, 8, "lacp\0\0\0\0"s}, {4, 5, "lacp\0"s}, {4, 4, "lacp"},         {4, 2, "la"},
        {4, 0, ""},              {0, 6, "zero\0\0"s}, {300, 9, "telemetry"}, {300, 10, "telemetry\0"s},
        {123, 7, "u00123\0"s}};
    for (const Case &c : cases) {
        char buf[32];
        std::fill(std::begin(buf), std::end(buf), '#');
        int32_t result = -5;
        Trace t = trace([&] { result = find_comp_name_from_index(c.number, buf, c.size); });
        EXPECT_EQ(result, 1) << c.number << "/" << c.size;
        // Compares all 32 bytes, so a write past the given size shows up: for size 8 the last 24
        // must still be '#'.
        EXPECT_EQ(std::string(buf, sizeof buf), c.written + std::string(32 - c.written.size(), '#'))
            << c.number << "/" << c.size;
        EXPECT_EQ(t.log, Log{});
        EXPECT_EQ(t.out, "");
    }
}

TEST(ComponentNames, NumberOutOfRangeIsLoggedAtCritical) {
    // 301 is the first number without a name. Negative numbers are refused with the same message,
    // and the buffer stays as it was.
    for (int32_t number : {301, -1, 302, INT32_MAX, INT32_MIN}) {
        char buf[16];
        std::fill(std::begin(buf), std::end(buf), '#');
        int32_t result = -5;
        Trace t = trace([&] { result = find_comp_name_from_index(number, buf, sizeof buf); });
        EXPECT_EQ(result, 0) << number;
        EXPECT_EQ(std::string(buf, sizeof buf), std::string(16, '#')) << number;
        EXPECT_EQ(t.log, (Log{{2, source + ":56 index " + std::to_string(number) +
                                      " is greater than max component 301\n"}}));
        EXPECT_EQ(t.out, "");
    }
}
