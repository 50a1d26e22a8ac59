// SPDX-License-Identifier: Apache-2.0
// The lookups through the catalogue's lookup index against the same lookups
// scanning, over one catalogue built twice (INDEX_LIBRARY with the index,
// SCAN_LIBRARY without it). Both builds run the same calls in the same
// order, each from a fresh start; every result, error text, key value,
// cmd_exact_path_found, record, log line and all standard output must agree.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "lookup_library.h"
#include "command_list.h"
#include "test_support.h"

namespace {
using index_test::LookupLibrary;

// The lines of one build's run, and what it wrote to standard output.
struct Transcript {
    std::vector<std::string> lines;
    std::string out;
};

class Recorder {
public:
    explicit Recorder(const LookupLibrary &lib) : lib_(lib) {}

    // Ends a line with the exact flag and whatever the call logged.
    void line(std::string text) {
        text += " exact=" + std::to_string(*lib_.exact);
        for (const auto &l : cmdpaths_test::log_lines())
            text += " log<" + std::to_string(l.priority) + ">" + l.text;
        cmdpaths_test::clear_log();
        lines_.push_back(std::move(text));
    }
    std::vector<std::string> take() { return std::move(lines_); }

private:
    const LookupLibrary &lib_;
    std::vector<std::string> lines_;
};

std::string text(const char *s) { return s ? '"' + std::string(s) + '"' : "null"; }
std::string hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%#x", v);
    return b;
}

int32_t component_count(const LookupLibrary &lib) {
    int32_t n = 0;
    while (n < 10000 && lib.descriptors[n].comp_num != 0) ++n;
    return n;
}

int32_t entry_count(const cmd_path_entry *table) {
    int32_t m = 0;
    while (m < 100000 && table[m].entry_num != 0) ++m;
    return m;
}

// The positions of a table that the calls visit: all of them in a table of
// the shipped size, a sample and the positions around the search's reach of
// 10000 in a longer one.
std::vector<int32_t> visited(int32_t m) {
    std::vector<int32_t> pos;
    for (int32_t k = 0; k < m; ++k)
        if (m <= 2000 || k % 97 == 0 || (k >= 9990 && k <= 10010) || k < 8) pos.push_back(k);
    return pos;
}

// The command ids that every visited key is asked with: every one of the
// table (a sample of a long table), and two that no entry carries.
std::vector<int32_t> asked_cids(const cmd_path_entry *table, int32_t m) {
    std::set<int32_t> all;
    for (int32_t k = 0; k < m; ++k) all.insert(table[k].cid);
    std::vector<int32_t> cids(all.begin(), all.end());
    if (m > 2000) {
        std::vector<int32_t> sample;
        for (std::size_t i = 0; i < cids.size(); i += 17) sample.push_back(cids[i]);
        sample.push_back(cids.back());
        sample.push_back(table[3].cid);
        if (m > 10000) sample.push_back(table[10000].cid);
        cids = sample;
    }
    cids.push_back(-1);
    cids.push_back(*all.rbegin() + 1);
    return cids;
}

void find(const LookupLibrary &lib, Recorder &r, int32_t c, int32_t cid, uint32_t attr,
          bool with_err = true) {
    const char *err = "untouched";
    const cmd_path_entry *e = lib.find_attr(c, cid, attr, with_err ? &err : nullptr);
    const cmd_path_entry *table = c >= 0 && c < component_count(lib) ? lib.descriptors[c].entries : nullptr;
    r.line("find " + std::to_string(c) + " " + std::to_string(cid) + " " + hex(attr) + " -> " +
           (e ? std::to_string(e - table) : "null") + " err=" + text(err));
}

void searches(const LookupLibrary &lib, Recorder &r) {
    const int32_t n = component_count(lib);
    for (int32_t c : {n, -1, n + 1, INT32_MIN, INT32_MAX}) find(lib, r, c, 2, 0x01010001);
    for (int32_t c = 0; c < n; ++c) {
        const cmd_path_entry *table = lib.descriptors[c].entries;
        if (!table || table[0].entry_num == 0) {
            find(lib, r, c, 2, 0x01000001);
            find(lib, r, c, 0, 0x01000001, false);
            continue;
        }
        const int32_t m = entry_count(table);
        const std::vector<int32_t> cids = asked_cids(table, m);
        std::set<uint32_t> keys, asked;
        for (int32_t k = 0; k < m; ++k) keys.insert(table[k].attr & 0xFFFFFF);
        for (int32_t k : visited(m)) {
            const uint32_t attr = table[k].attr;
            if (!asked.insert(attr & 0xFFFFFF).second) continue;
            for (int32_t cid : cids) find(lib, r, c, cid, attr);
            // Another type code matches; the same number with another
            // component byte, or the next number, may miss.
            find(lib, r, c, table[k].cid, attr ^ 0x5A000000);
            find(lib, r, c, table[k].cid, attr ^ 0x00010000, false);
            for (uint32_t other : {attr + 1, attr ^ 0x4000, attr ^ 0x8000})
                if (!keys.count(other & 0xFFFFFF)) find(lib, r, c, table[k].cid, other);
        }
        for (uint32_t miss : {0u, 0xFFFFFFFFu, 0x00FFFFFFu}) find(lib, r, c, 2, miss);
    }
}

// The getters of every visited entry, by the component its id names: the
// unit's own number in cmd_comp_index for 0xFF ids, then 0 and -1.
void getters(const LookupLibrary &lib, Recorder &r) {
    const int32_t n = component_count(lib);
    for (int32_t c = 0; c < n; ++c) {
        const cmd_path_entry *table = lib.descriptors[c].entries;
        if (!table) continue;
        const int32_t m = entry_count(table);
        for (int32_t k : visited(m)) {
            const cmd_path_entry &e = table[k];
            const std::string at = std::to_string(c) + "/" + std::to_string(k);
            *lib.comp_index = c + 1;
            for (int32_t cid : {e.cid, -1}) {
                uint8_t is_key = 9;
                const char *p = lib.path_get(cid, e.attr, &is_key);
                r.line("path " + at + " " + std::to_string(cid) + " -> " + text(p) + " key=" +
                       std::to_string(is_key));
                for (uint32_t kind : {0u, 1u, 2u, 7u}) {
                    uint32_t key = 99;
                    p = lib.xmlpath_get(cid, e.attr, &key, kind);
                    r.line("xml " + at + " " + std::to_string(kind) + " -> " + text(p) + " key=" +
                           std::to_string(key));
                }
            }
            for (int32_t v : {0, 1, 5}) r.line("enum " + at + " -> " + text(lib.enum_get(e.cid, e.attr, v)));
            r.line("map " + at + " -> " + std::to_string(lib.enum_map_get(e.cid, e.attr, 1)));
            if (((e.attr >> 16) & 0xFF) == 0xFF && k < 4) {
                for (int32_t host : {0, -1, c}) {
                    *lib.comp_index = host;
                    r.line("path " + at + " host " + std::to_string(host) + " -> " +
                           text(lib.path_get(e.cid, e.attr, nullptr)));
                }
            }
        }
    }
    *lib.comp_index = 0;
}

// Every visited entry's value into one command list per unit, then the
// list written out whole.
void records(const LookupLibrary &lib, Recorder &r) {
    const int32_t n = component_count(lib);
    for (int32_t c = 0; c < n; ++c) {
        const cmd_path_entry *table = lib.descriptors[c].entries;
        if (!table || table[0].entry_num == 0) continue;
        *lib.comp_index = c + 1;
        std::vector<cmd_sr_cmd> list(CMD_SR_MAX_COMMANDS);
        for (int32_t k : visited(entry_count(table))) {
            const uint32_t user[2] = {uint32_t(k), uint32_t(c)};
            int32_t out = 7;
            const int32_t rc = lib.sr_add_attr(list.data(), table[k].attr, uint32_t(k) * 3,
                                               k % 2 ? user : nullptr, &out);
            r.line("sr " + std::to_string(c) + "/" + std::to_string(k) + " -> " +
                   std::to_string(rc) + " out=" + std::to_string(out));
        }
        for (std::size_t i = 0; i < list.size() && list[i].head_attr != 0; ++i) {
            const cmd_sr_cmd &rec = list[i];
            std::string s = "record " + std::to_string(i) + " " + hex(rec.head_attr) + " " +
                            std::to_string(rec.attr_count) + " " + hex(rec.key_ref) + " " +
                            std::to_string(rec.mode) + " " + std::to_string(rec.user_data[0]) +
                            " " + std::to_string(rec.user_data[1]);
            for (int k = 0; k < CMD_SR_MAX_ATTRS; ++k) {
                const cmd_sr_attr &a = rec.attrs[k];
                if (a.attr_id || a.path || a.value || a.mark)
                    s += " [" + std::to_string(k) + " " + hex(a.attr_id) + " " + text(a.path) +
                         " " + std::to_string(a.value) + " " + std::to_string(a.mark) + "]";
            }
            r.line(s);
        }
        cmdpaths_test::release_command_list(list);
    }
    *lib.comp_index = 0;
}

// Every name, and names that differ from one by a character.
void names(const LookupLibrary &lib, Recorder &r) {
    std::vector<std::string> asked = {"", "zero ", " zero", "ZERO"};
    for (int32_t i = 0; i < *lib.name_count; ++i) {
        const std::string name = lib.names[i];
        std::string upper = name;
        upper[0] = char(upper[0] ^ 0x20);
        asked.insert(asked.end(), {name, name + "x", name + "_", name.substr(0, name.size() - 1), upper});
    }
    for (const std::string &name : asked) {
        int32_t num = -7;
        const int32_t rc = lib.find_comp_index_from_name(name.c_str(), 0, &num);
        r.line("name \"" + name + "\" -> " + std::to_string(rc) + " " + std::to_string(num));
    }
}

Transcript run(const char *path) {
    const LookupLibrary lib = index_test::load_library(path);
    Recorder r(lib);
    Transcript t;
    cmdpaths_test::clear_log();
    {
        cmdpaths_test::StdoutCapture capture;
        searches(lib, r);
        getters(lib, r);
        records(lib, r);
        names(lib, r);
        t.out = capture.text();
    }
    t.lines = r.take();
    return t;
}

TEST(IndexAgainstScan, EveryLookupAnswersAlike) {
    const Transcript indexed = run(INDEX_LIBRARY);
    const Transcript scanned = run(SCAN_LIBRARY);
    ASSERT_GT(indexed.lines.size(), 100u);
    EXPECT_EQ(indexed.lines.size(), scanned.lines.size());
    int shown = 0;
    for (std::size_t i = 0; i < std::min(indexed.lines.size(), scanned.lines.size()) && shown < 10; ++i) {
        if (indexed.lines[i] == scanned.lines[i]) continue;
        ADD_FAILURE() << "call " << i << "\n  index: " << indexed.lines[i] << "\n  scan:  " << scanned.lines[i];
        ++shown;
    }
    EXPECT_TRUE(indexed.out == scanned.out) << "standard output differs: " << indexed.out.size()
                                            << " against " << scanned.out.size() << " bytes";
    EXPECT_FALSE(indexed.out.empty());
}

} // namespace
