// SPDX-License-Identifier: Apache-2.0
// The word-at-a-time cut of an ancestor's tail against a byte-by-byte count
// of its '/' characters, over every text of '/' and one other character up
// to 17 characters long, each at the very end of its own allocation (so a
// read past its NUL is caught under the sanitizers).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "path_cut.h"

namespace {

// Before the (d + 1)-th '/', or the whole text.
std::size_t counted_cut(const std::string &text, int64_t d) {
    int64_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '/' && ++seen > d) return i;
    return text.size();
}

TEST(PathCut, AgreesWithACountOfEverySlash) {
    for (std::size_t n = 0; n <= 17; ++n)
        for (uint32_t bits = 0; bits < (1u << n); ++bits) {
            std::string text(n, 'x');
            for (std::size_t i = 0; i < n; ++i)
                if (bits >> i & 1) text[i] = '/';
            const auto own = std::make_unique<char[]>(n + 1);
            text.copy(own.get(), n);
            own[n] = '\0';
            for (int64_t d = 1; d <= 9; ++d)
                ASSERT_EQ(cmd_paths_internal::cut_of(own.get(), n, d), counted_cut(text, d))
                    << "'" << text << "', d " << d;
        }
}

TEST(PathCut, LongTailsAndCharactersNearTheSlash) {
    // Bytes one bit away from '/' (0x2F) and the high half are no '/'.
    const std::string others = std::string("\x2E\x2D\x0F\x6F\xAF\x2B\x27\x3F\xFF\x01", 10);
    for (std::size_t n : {31, 64, 65, 100, 255, 621})
        for (std::size_t at : {std::size_t(0), std::size_t(7), std::size_t(8), std::size_t(15), n / 2, n - 1}) {
            std::string text;
            for (std::size_t i = 0; i < n; ++i) text += others[i % others.size()];
            text[at] = '/';
            if (at + 9 < n) text[at + 9] = '/';
            const auto own = std::make_unique<char[]>(n + 1);
            text.copy(own.get(), n);
            own[n] = '\0';
            for (int64_t d = 1; d <= 3; ++d)
                ASSERT_EQ(cmd_paths_internal::cut_of(own.get(), n, d), counted_cut(text, d))
                    << "n " << n << ", '/' at " << at << ", d " << d;
            ASSERT_EQ(cmd_paths_internal::cut_of(own.get(), n, 0), at) << "n " << n;
        }
}

} // namespace
