// Helpers for writing fixture catalogues as constant data: offsets into a
// path pool by tail number, and long registry arrays written out by macro.
#pragma once

#include <cstdint>

namespace fixture {

// Offset of the n-th tail (0-based) of a path pool laid out as '^' followed
// by NUL-ended tails, so that entries name their tails by number.
template <std::size_t N>
constexpr uint32_t tail(const char (&pool)[N], int n) {
    uint32_t off = 1;
    for (; n > 0; --n) {
        while (pool[off] != '\0') ++off;
        ++off;
    }
    if (off >= N - 1) throw "the pool has no such tail";
    return off;
}

// Names "u00000" to "u<Count - 1>" for the filler components of long
// registries; name(n) stays valid as a constant pointer.
template <int Count>
struct FillerNames {
    static constexpr int width = 7;
    char text[Count * width]{};
    constexpr FillerNames() {
        for (int n = 0; n < Count; ++n) {
            char *p = text + n * width;
            p[0] = 'u';
            for (int d = 5, v = n; d >= 1; --d, v /= 10) p[d] = char('0' + v % 10);
        }
    }
    constexpr const char *name(int n) const { return text + n * width; }
};

} // namespace fixture

// FIXTURE_REPEAT_<n>(f, i) expands to f(i), f(i + 1), ..., f(i + n - 1): the
// elements of an exported registry array, which must stay a plain array.
#define FIXTURE_REPEAT_10(f, i)                                                              \
    f((i) + 0), f((i) + 1), f((i) + 2), f((i) + 3), f((i) + 4), f((i) + 5), f((i) + 6),      \
        f((i) + 7), f((i) + 8), f((i) + 9)
#define FIXTURE_REPEAT_100(f, i)                                                             \
    FIXTURE_REPEAT_10(f, (i) + 0), FIXTURE_REPEAT_10(f, (i) + 10),                           \
        FIXTURE_REPEAT_10(f, (i) + 20), FIXTURE_REPEAT_10(f, (i) + 30),                      \
        FIXTURE_REPEAT_10(f, (i) + 40), FIXTURE_REPEAT_10(f, (i) + 50),                      \
        FIXTURE_REPEAT_10(f, (i) + 60), FIXTURE_REPEAT_10(f, (i) + 70),                      \
        FIXTURE_REPEAT_10(f, (i) + 80), FIXTURE_REPEAT_10(f, (i) + 90)
#define FIXTURE_REPEAT_1000(f, i)                                                            \
    FIXTURE_REPEAT_100(f, (i) + 0), FIXTURE_REPEAT_100(f, (i) + 100),                        \
        FIXTURE_REPEAT_100(f, (i) + 200), FIXTURE_REPEAT_100(f, (i) + 300),                  \
        FIXTURE_REPEAT_100(f, (i) + 400), FIXTURE_REPEAT_100(f, (i) + 500),                  \
        FIXTURE_REPEAT_100(f, (i) + 600), FIXTURE_REPEAT_100(f, (i) + 700),                  \
        FIXTURE_REPEAT_100(f, (i) + 800), FIXTURE_REPEAT_100(f, (i) + 900)
#define FIXTURE_REPEAT_10000(f, i)                                                           \
    FIXTURE_REPEAT_1000(f, (i) + 0), FIXTURE_REPEAT_1000(f, (i) + 1000),                     \
        FIXTURE_REPEAT_1000(f, (i) + 2000), FIXTURE_REPEAT_1000(f, (i) + 3000),              \
        FIXTURE_REPEAT_1000(f, (i) + 4000), FIXTURE_REPEAT_1000(f, (i) + 5000),              \
        FIXTURE_REPEAT_1000(f, (i) + 6000), FIXTURE_REPEAT_1000(f, (i) + 7000),              \
        FIXTURE_REPEAT_1000(f, (i) + 8000), FIXTURE_REPEAT_1000(f, (i) + 9000)
