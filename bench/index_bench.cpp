// SPDX-License-Identifier: Apache-2.0
// The lookups through the lookup index against the same lookups scanning,
// over catalogues of the shipped shape (bench/shipped_shape.py) at 1, 2, 4
// and 8 times the shipped table sizes. Each catalogue is built twice, with
// and without its index; both builds are loaded side by side and every
// benchmark runs once over each ("<name>/index", "<name>/scan").
//
// Arguments: the Google Benchmark flags, then pairs of libraries, indexed
// first: x1-index x1-scan [x2-index x2-scan ...]. scripts/bench passes them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lookup_library.h"

namespace {
using index_test::LookupLibrary;

// What the benchmarks use of one build: its largest table and chosen entries.
struct Subject {
    LookupLibrary lib;
    int32_t comp = 0; // component index of the largest table
    const cmd_path_entry *table = nullptr;
    int32_t entries = 0;
    int32_t hit = 0;            // the middle entry
    int32_t by_kind[4] = {};    // the entry nearest the middle with a path of each kind
    int32_t enum_comp = 0, enum_entry = 0; // an entry with a list, in the largest such table
    int32_t record_comp = 0, record_head = 0, record_size = 0; // the largest command
    // The largest command of a unit numbered above 254, whose ids carry 0xFF:
    // its values join a record that the lookups tell apart by its paths.
    int32_t high_comp = -1, high_head = 0, high_size = 0;
    uint32_t missing = 0;       // an id of the largest table's component that no entry has
};

int32_t count_entries(const cmd_path_entry *t) {
    int32_t m = 0;
    while (t[m].entry_num != 0) ++m;
    return m;
}

uint32_t off_of(const cmd_path_entry &e, int kind) {
    switch (kind) {
    case 0: return e.yes_off;
    case 1: return e.no_off;
    case 2: return e.ro_off;
    default: return e.cli_off;
    }
}

Subject subject(const char *path) {
    Subject s;
    s.lib = index_test::load_library(path);
    int32_t best_enum = -1;
    for (int32_t c = 0; s.lib.descriptors[c].comp_num != 0; ++c) {
        const cmd_path_entry *t = s.lib.descriptors[c].entries;
        if (!t) continue;
        const int32_t m = count_entries(t);
        if (m > s.entries) {
            s.entries = m;
            s.comp = c;
            s.table = t;
        }
        int32_t with_enum = 0;
        for (int32_t k = 0; k < m; ++k) with_enum += t[k].enum_idx != 0;
        if (with_enum && m > best_enum) {
            best_enum = m;
            s.enum_comp = c;
            for (int32_t k = 0; k < m; ++k)
                if (t[k].enum_idx) s.enum_entry = k; // the last one
        }
        for (int32_t head = 0; head < m;) {
            int32_t end = head + 1;
            while (end < m && !(t[end].flags & CMD_ENTRY_HEAD)) ++end;
            if (end - head > s.record_size) {
                s.record_size = end - head;
                s.record_comp = c;
                s.record_head = head;
            }
            if (s.lib.descriptors[c].comp_num > 254 && end - head > s.high_size) {
                s.high_size = end - head;
                s.high_comp = c;
                s.high_head = head;
            }
            head = end;
        }
    }
    s.hit = s.entries / 2;
    for (int kind = 0; kind < 4; ++kind) {
        int32_t best = -1;
        for (int32_t k = 0; k < s.entries; ++k)
            if (off_of(s.table[k], kind) && (best < 0 || std::abs(k - s.hit) < std::abs(best - s.hit)))
                best = k;
        s.by_kind[kind] = best < 0 ? s.hit : best;
    }
    s.missing = (s.table[0].attr & 0xFFFF0000u) | 0x7FFEu;
    return s;
}

// The host's component for 0xFF ids: the one the benchmark reads.
void host(const Subject &s, int32_t comp) { *s.lib.comp_index = comp + 1; }

void path_get_hit(benchmark::State &state, const Subject *s) {
    host(*s, s->comp);
    const cmd_path_entry &e = s->table[s->hit];
    for (auto _ : state) benchmark::DoNotOptimize(s->lib.path_get(e.cid, e.attr, nullptr));
}

void path_get_miss(benchmark::State &state, const Subject *s) {
    host(*s, s->comp);
    for (auto _ : state) benchmark::DoNotOptimize(s->lib.path_get(2, s->missing, nullptr));
}

// The search alone of that entry.
void find_attr_hit(benchmark::State &state, const Subject *s) {
    const cmd_path_entry &e = s->table[s->hit];
    const char *err;
    for (auto _ : state) benchmark::DoNotOptimize(s->lib.find_attr(s->comp, e.cid, e.attr, &err));
}

// The assembly alone of the entry that path_get_hit finds.
void assembly(benchmark::State &state, const Subject *s) {
    for (auto _ : state) benchmark::DoNotOptimize(s->lib.path_get_from_entry(s->comp, s->hit));
}

void xmlpath_get(benchmark::State &state, const Subject *s, uint32_t kind) {
    host(*s, s->comp);
    const cmd_path_entry &e = s->table[s->by_kind[kind]];
    uint32_t key;
    for (auto _ : state) benchmark::DoNotOptimize(s->lib.xmlpath_get(e.cid, e.attr, &key, kind));
}

void enum_get(benchmark::State &state, const Subject *s) {
    host(*s, s->enum_comp);
    const cmd_path_entry &e = s->lib.descriptors[s->enum_comp].entries[s->enum_entry];
    for (auto _ : state) benchmark::DoNotOptimize(s->lib.enum_get(e.cid, e.attr, 2));
}

// One iteration looks every name up once.
void names(benchmark::State &state, const Subject *s) {
    int32_t num;
    const int32_t n = *s->lib.name_count;
    for (auto _ : state)
        for (int32_t i = 0; i < n; ++i)
            benchmark::DoNotOptimize(s->lib.find_comp_index_from_name(s->lib.names[i], 0, &num));
    state.counters["names"] = n;
    state.counters["per_name_ns"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                      benchmark::Counter::kInvert);
}

// Every entry's value of a command into a cleared list, then the list
// released.
void fill_command(benchmark::State &state, const Subject *s, int32_t comp, int32_t head, int32_t size) {
    host(*s, comp);
    const cmd_path_entry *t = s->lib.descriptors[comp].entries;
    std::vector<cmd_sr_cmd> list(CMD_SR_MAX_COMMANDS);
    int32_t out;
    for (auto _ : state) {
        for (int32_t k = 0; k < size; ++k)
            s->lib.sr_add_attr(list.data(), t[head + k].attr, uint32_t(k), nullptr, &out);
        for (cmd_sr_cmd &rec : list) {
            if (rec.head_attr == 0) break;
            for (int k = 0; k < CMD_SR_MAX_ATTRS; ++k) std::free(rec.attrs[k].path);
            std::free(rec.attrs);
            rec = {};
        }
    }
    state.counters["entries"] = size;
}

// The largest command.
void record_fill(benchmark::State &state, const Subject *s) {
    fill_command(state, s, s->record_comp, s->record_head, s->record_size);
}

// The largest command of a unit above 254.
void record_fill_above_254(benchmark::State &state, const Subject *s) {
    if (s->high_comp < 0) {
        state.SkipWithError("no populated unit above 254");
        return;
    }
    fill_command(state, s, s->high_comp, s->high_head, s->high_size);
}

// The paths of every kind in the catalogue.
double path_count(const LookupLibrary &lib) {
    double n = 0;
    for (int32_t c = 0; lib.descriptors[c].comp_num != 0; ++c)
        if (const cmd_path_entry *t = lib.descriptors[c].entries)
            for (int32_t k = 0; t[k].entry_num != 0; ++k)
                for (int kind = 0; kind < 4; ++kind) n += off_of(t[k], kind) != 0;
    return n;
}

// The cli path of the entry that Assembly builds, found back from its text:
// the first match, as a host that wants one entry asks for it.
void find_path_hit(benchmark::State &state, const Subject *s) {
    const std::string path = s->lib.path_get_from_entry(s->comp, s->hit);
    int32_t c, e;
    for (auto _ : state) {
        uint32_t cursor = 0;
        benchmark::DoNotOptimize(s->lib.find_path(3, path.c_str(), &cursor, &c, &e));
    }
    state.counters["paths"] = path_count(s->lib);
}

// The same path with its middle byte changed, which no entry has.
void find_path_miss(benchmark::State &state, const Subject *s) {
    std::string path = s->lib.path_get_from_entry(s->comp, s->hit);
    path[path.size() / 2] = '~';
    int32_t c, e;
    for (auto _ : state) {
        uint32_t cursor = 0;
        benchmark::DoNotOptimize(s->lib.find_path(3, path.c_str(), &cursor, &c, &e));
    }
}

void add(const std::string &name, const Subject *index, const Subject *scan,
         void (*fn)(benchmark::State &, const Subject *)) {
    benchmark::RegisterBenchmark((name + "/index").c_str(), fn, index);
    benchmark::RegisterBenchmark((name + "/scan").c_str(), fn, scan);
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: %s [benchmark flags] X1_INDEX X1_SCAN [X2_INDEX X2_SCAN ...]\n", argv[0]);
        return 2;
    }
    static std::vector<Subject> subjects;
    subjects.reserve(std::size_t(argc));
    for (int i = 1; i < argc; ++i) subjects.push_back(subject(argv[i]));
    const Subject *index = &subjects[0], *scan = &subjects[1];

    add("PathGetHit", index, scan, path_get_hit);
    add("PathGetMiss", index, scan, path_get_miss);
    add("Assembly", index, scan, assembly);
    add("FindAttrHit", index, scan, find_attr_hit);
    static const char *const kinds[] = {"yes", "no", "ro", "cli"};
    for (uint32_t kind = 0; kind < 4; ++kind) {
        const std::string name = std::string("XmlPathGet_") + kinds[kind];
        benchmark::RegisterBenchmark((name + "/index").c_str(), xmlpath_get, index, kind);
        benchmark::RegisterBenchmark((name + "/scan").c_str(), xmlpath_get, scan, kind);
    }
    add("FindPathHit", index, scan, find_path_hit);
    add("FindPathMiss", index, scan, find_path_miss);
    add("EnumGet", index, scan, enum_get);
    add("NameLookupAll", index, scan, names);
    add("RecordFill", index, scan, record_fill);
    add("RecordFillAbove254", index, scan, record_fill_above_254);
    for (std::size_t i = 0; i + 1 < subjects.size(); i += 2) {
        // At K times the table, the middle entry of copy K / 2: the entry of
        // the 1x hit, repeated at the same share of the table.
        const int32_t base = subjects[0].entries, k = subjects[i].entries / base;
        subjects[i].hit = subjects[i + 1].hit = k / 2 * base + base / 2;
        const std::string scale = "x" + std::to_string(k);
        add("GrowthHit_" + scale, &subjects[i], &subjects[i + 1], path_get_hit);
        add("GrowthMiss_" + scale, &subjects[i], &subjects[i + 1], path_get_miss);
        add("GrowthFindHit_" + scale, &subjects[i], &subjects[i + 1], find_path_hit);
        add("GrowthFindMiss_" + scale, &subjects[i], &subjects[i + 1], find_path_miss);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
