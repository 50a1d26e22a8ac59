// SPDX-License-Identifier: Apache-2.0
// Hostile calls of the lookups over the bundled catalogue: every input is a
// series of calls with any command id, attribute id, value, path kind,
// component number, entry position, dump mode and cmd_comp_index. Attribute
// ids are taken raw or from a real entry (optionally with component byte
// 0xFF and the entry's component in cmd_comp_index), so that the calls reach
// deep into the tables. Each result is checked against what the header
// promises; one structured-record list per input is released at its end.
#include "cmd_paths.h"
#include "fuzz_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

using fuzz_input::Reader;

// The abort is what makes the fuzzer record the input as failing. Both numbers print in hex, so a
// negative one shows as its bit pattern, for example -1 as 0xffffffff.
[[noreturn]] void broken(const char *what, uint32_t a, uint32_t b) {
    std::fprintf(stderr, "lookups harness: %s (0x%x, 0x%x)\n", what, a, b);
    std::abort();
}

// The descriptors, and the entry count of every table (-1 when absent).
struct Catalogue {
    int32_t descriptors = 0;
    std::vector<int32_t> entries;
    std::vector<int32_t> populated;
};

// The tables are walked to their terminators once, on the first call, and the result is kept for
// all later inputs. Every bound the harness checks rests on these counts.
const Catalogue &catalogue() {
    static const Catalogue cat = [] {
        Catalogue c;
        while (comp_info_table_def[c.descriptors].comp_num != 0) ++c.descriptors;
        for (int32_t i = 0; i < c.descriptors; ++i) {
            const cmd_path_entry *t = comp_info_table_def[i].entries;
            // Stays -1 when the descriptor has no table, which keeps an absent unit apart from one
            // whose table holds zero entries; bounds_expected treats the two differently.
            int32_t n = -1;
            if (t)
                for (n = 0; t[n].entry_num != 0;) ++n;
            c.entries.push_back(n);
            // Only tables with at least one entry go in, so a modulo by the entry count of a unit
            // from this list cannot divide by zero.
            if (n > 0) c.populated.push_back(i);
        }
        return c;
    }();
    return cat;
}

struct Pick {
    int32_t cid;
    uint32_t attr;
};

// A command id and attribute id: raw, or those of a real entry.
Pick pick(Reader &in) {
    // Bits of this byte choose the shape of the ids. With 0x11, the low two bits are not both
    // zero, so a real entry is taken, and bit 16 puts 0xFF in its component byte.
    const uint8_t how = in.take<uint8_t>();
    if ((how & 3) == 0 || catalogue().populated.empty())
        return {in.take<int32_t>(), in.take<uint32_t>()};
    const std::vector<int32_t> &pop = catalogue().populated;
    const int32_t idx = pop[in.take<uint16_t>() % pop.size()];
    const int32_t pos = int32_t(in.take<uint16_t>() % uint32_t(catalogue().entries[size_t(idx)]));
    const cmd_path_entry &e = comp_info_table_def[idx].entries[pos];
    Pick p{e.cid, e.attr};
    // Only the lowest byte is disturbed, so the id still leads to the same component but may miss
    // the entry.
    if (how & 4) p.attr ^= in.take<uint8_t>();
    if (how & 8) p.cid = in.take<int32_t>();
    if (how & 16) {
        // Setting all eight component bits discards the number they held, so the component has to
        // travel in cmd_comp_index, which counts from one. It stays set for the following calls of
        // the same input.
        p.attr |= 0x00FF0000u;
        cmd_comp_index = idx + 1;
    }
    return p;
}

bool is_search_error(std::string_view s) {
    return s == "path-not-found" || s == "component does not support xml";
}

// Null is accepted and means that the attribute has no path of the kind. The length must be below
// the buffer size because the terminating NUL needs a byte too.
void check_path(const char *p, const char *what, const Pick &k) {
    if (!p) return;
    if (p[0] != '/' && p[0] != '@') broken(what, k.attr, uint32_t(k.cid));
    if (std::strlen(p) >= CMD_PATH_BUF_SIZE) broken("path too long", k.attr, uint32_t(k.cid));
}

bool bounds_expected(int32_t idx, int32_t pos) {
    const Catalogue &c = catalogue();
    if (idx < 0 || idx >= c.descriptors) return false;
    const int32_t n = c.entries[size_t(idx)];
    // An absent table admits position 0 alone, whereas a table with zero entries admits no
    // position at all.
    return n == -1 ? pos == 0 : pos >= 0 && pos < n;
}

// Records are used from the front, so the first zero head_attr ends the list. The path strings go
// before the array that points to them, and free ignores the slots left null.
void release(std::vector<cmd_sr_cmd> &list) {
    for (cmd_sr_cmd &r : list) {
        if (r.head_attr == 0) break;
        for (int k = 0; k < CMD_SR_MAX_ATTRS; ++k) std::free(r.attrs[k].path);
        std::free(r.attrs);
    }
}

void call(Reader &in, std::vector<cmd_sr_cmd> &list) {
    const uint8_t op = in.take<uint8_t>();
    // Remainders 0 to 9 have a case each; 10, as from op 21, falls to the default, which changes
    // the current component for the calls after it.
    switch (op % 11) {
    case 0: {
        const Pick k = pick(in);
        const uint32_t kind = in.take<uint32_t>();
        // Starts out of range, so a path returned without the key being written fails the check
        // below.
        uint32_t key = 0xFFFFFFFFu;
        const char *p = cmd_xmlpath_get(k.cid, k.attr, &key, kind);
        check_path(p, "xml path", k);
        if (p && key > 15) broken("key nibble", key, 0);
        break;
    }
    case 1: {
        const Pick k = pick(in);
        check_path(cmd_yesPath_get(k.cid, k.attr, nullptr), "yes path", k);
        check_path(cmd_noPath_get(k.cid, k.attr, nullptr), "no path", k);
        break;
    }
    case 2: {
        const Pick k = pick(in);
        uint8_t key = 7;
        const char *p = cmd_path_get(k.cid, k.attr, &key);
        // The error texts come back in place of a path and begin with neither '/' nor '@', so
        // check_path would reject them.
        if (p && is_search_error(p)) break;
        check_path(p, "cli path", k);
        if (p && key > 1) broken("key flag", key, 0);
        break;
    }
    case 3: {
        // The remainder keeps the sign of the number taken, so idx runs from -399 to 399 and pos
        // from -1199 to 1199, reaching below zero as well as past the tables.
        const int32_t idx = in.take<int32_t>() % 400, pos = in.take<int32_t>() % 1200;
        const char *err = nullptr;
        const int32_t r = cmd_paths_check_bounds(idx, pos, (in.take<uint8_t>() & 1) ? &err : nullptr);
        if (r != int32_t(bounds_expected(idx, pos))) broken("bounds", uint32_t(idx), uint32_t(pos));
        break;
    }
    case 4: {
        const int32_t idx = in.take<int16_t>();
        const Pick k = pick(in);
        const char *err = nullptr;
        const cmd_path_entry *e = cmd_find_attr(idx, k.cid, k.attr, &err);
        if (!e && !is_search_error(err ? err : "")) broken("search error text", k.attr, 0);
        if (e) {
            const int32_t n = catalogue().entries[size_t(idx)];
            const cmd_path_entry *t = comp_info_table_def[idx].entries;
            // The hit must lie inside the table of idx and agree in the low 24 bits, which are the
            // component byte and the number. A different type byte is tolerated.
            if (e < t || e >= t + n || ((e->attr ^ k.attr) & 0xFFFFFF) != 0)
                broken("search hit", k.attr, uint32_t(idx));
        }
        break;
    }
    case 5: {
        const Pick k = pick(in);
        if (!cmd_enum_get(k.cid, k.attr, in.take<int32_t>())) broken("enum name null", k.attr, 0);
        const int32_t r = cmd_enum_map_get(k.cid, k.attr, in.take<int32_t>());
        if (r != 0 && r != -1) broken("enum membership", k.attr, uint32_t(r));
        break;
    }
    case 6: {
        const Pick k = pick(in);
        const uint32_t user[2] = {in.take<uint32_t>(), in.take<uint32_t>()};
        // A value no refusal may leave behind: a result of -1 has to come with this word cleared
        // to 0.
        int32_t out = 12345;
        const int32_t r = cmd_sr_add_attr(list.data(), k.attr, in.take<uint32_t>(),
                                          (in.take<uint8_t>() & 1) ? user : nullptr, &out);
        if (r != 0 && r != -1) broken("record result", k.attr, uint32_t(r));
        if (r == -1 && out != 0) broken("out word of a refusal", k.attr, uint32_t(out));
        break;
    }
    case 7:
        // Component numbers a little beyond the catalogue and any mode.
        cmd_path_show(in.take<int16_t>() % 400, in.take<int32_t>() % 7);
        break;
    case 8: {
        // Unchecked by contract: only positions up to the terminator.
        const std::vector<int32_t> &pop = catalogue().populated;
        if (pop.empty()) break;
        const int32_t idx = pop[in.take<uint16_t>() % pop.size()];
        const int32_t n = catalogue().entries[size_t(idx)];
        const int32_t pos = int32_t(in.take<uint16_t>() % uint32_t(n + 1));
        const char *p = cmd_path_get_from_entry(idx, pos);
        // Null must come back for the terminator and for nothing else. With three entries, pos
        // runs from 0 to 3 and only 3 may give null.
        if ((pos == n) != (p == nullptr)) broken("path of entry", uint32_t(idx), uint32_t(pos));
        check_path(p, "path of entry", {0, uint32_t(pos)});
        break;
    }
    case 9: {
        // Assembly into a buffer of 2 to 1025 bytes, of its exact size.
        const std::vector<int32_t> &pop = catalogue().populated;
        if (pop.empty()) break;
        const int32_t idx = pop[in.take<uint16_t>() % pop.size()];
        const int32_t pos = int32_t(in.take<uint16_t>() % uint32_t(catalogue().entries[size_t(idx)]));
        static constexpr uint32_t kinds[] = {12, 32, 44, 56};
        const uint32_t off = kinds[in.take<uint8_t>() % 4];
        std::vector<char> buf(2 + in.take<uint16_t>() % 1024);
        const comp_info_def &c = comp_info_table_def[idx];
        char *p = cmd_path_complete(c.entries, pos, c.path_pool, off, off + 4, off + 8,
                                    buf.data(), buf.data() + buf.size());
        // The path is built from the end of the buffer towards its front, so its NUL belongs in
        // the last byte and p may be anywhere inside.
        if (p && (p < buf.data() || p >= buf.data() + buf.size() || buf.back() != '\0'))
            broken("assembly", uint32_t(idx), uint32_t(pos));
        break;
    }
    default:
        cmd_comp_index = in.take<int32_t>();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_input::quiet_stdout();
    Reader in(data, size);
    std::vector<cmd_sr_cmd> list(CMD_SR_MAX_COMMANDS);
    // The library keeps this global between calls. Without the reset, an input's outcome would
    // depend on the input that ran before it.
    cmd_comp_index = 0;
    for (int n = 0; n < 64 && !in.empty(); ++n) call(in, list);
    release(list);
    return 0;
}
