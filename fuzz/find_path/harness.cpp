// SPDX-License-Identifier: Apache-2.0
// Hostile reverse lookups over the bundled catalogue: any kind, any start
// of the cursor and any bytes as a path (up to the first NUL). Every answer
// must name an entry whose path of that kind is the input, and from a zero
// cursor the answers must be all such entries in (component, entry) order,
// as a walk over every table with cmd_path_complete finds them.
#include "cmd_paths.h"
#include "fuzz_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void broken(const char *what, int32_t a, int32_t b) {
    std::fprintf(stderr, "find_path harness: %s (%d, %d)\n", what, a, b);
    std::abort();
}

int32_t descriptor_count() {
    int32_t n = 0;
    while (comp_info_table_def[n].comp_num != 0) ++n;
    return n;
}

int32_t entry_count(const cmd_path_entry *t) {
    int32_t m = 0;
    while (t[m].entry_num != 0) ++m;
    return m;
}

// The path of `kind` of an entry, expanded into a buffer of the harness.
bool has_path(int32_t c, int32_t e, int32_t kind, const std::string &path) {
    static const uint32_t off_pos[] = {32, 44, 56, 12}; // yes, no, readonly, cli
    static char buf[CMD_PATH_BUF_SIZE];
    const comp_info_def &comp = comp_info_table_def[c];
    const char *p = cmd_path_complete(comp.entries, e, comp.path_pool, off_pos[kind], off_pos[kind] + 4,
                                      off_pos[kind] + 8, buf, buf + sizeof buf);
    return p && path == p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_input::quiet_stdout();
    fuzz_input::Reader in(data, size);
    const int32_t kind = in.take<int8_t>();
    const uint8_t how = in.take<uint8_t>();
    const uint32_t start = how & 1 ? in.take<uint32_t>() : 0;
    size_t n = 0;
    const uint8_t *rest = in.rest(n);
    const std::string path(reinterpret_cast<const char *>(rest), strnlen(reinterpret_cast<const char *>(rest), n));

    const int32_t descriptors = descriptor_count();
    std::vector<std::pair<int32_t, int32_t>> got;
    uint32_t cursor = start;
    int32_t c = -1, e = -1;
    while (cmdpaths_find_path(kind, path.c_str(), &cursor, &c, &e) == 1) {
        if (kind < 0 || kind > 3) broken("a match of an invalid kind", kind, 0);
        if (c < 0 || c >= descriptors || !comp_info_table_def[c].entries) broken("no such component", c, e);
        if (e < 0 || e >= entry_count(comp_info_table_def[c].entries)) broken("no such entry", c, e);
        if (!has_path(c, e, kind, path)) broken("an entry of another path", c, e);
        if (!got.empty() && got.back() >= std::make_pair(c, e)) broken("out of order", c, e);
        got.emplace_back(c, e);
        if (got.size() > 100000) broken("no end", c, e);
    }
    if (start != 0 || kind < 0 || kind > 3) return 0;
    std::vector<std::pair<int32_t, int32_t>> want;
    for (int32_t k = 0; k < descriptors; ++k)
        if (const cmd_path_entry *t = comp_info_table_def[k].entries)
            for (int32_t p = 0, m = entry_count(t); p < m; ++p)
                if (has_path(k, p, kind, path)) want.emplace_back(k, p);
    if (got != want) broken("not every entry of the path", int32_t(got.size()), int32_t(want.size()));
    return 0;
}
