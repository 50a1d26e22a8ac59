// SPDX-License-Identifier: Apache-2.0
// The compiler and the checker hold one rule set: every unit of the
// compiler's fuzz corpus and of its test catalogues that the compiler
// builds without error gives tables in which the checker finds nothing it
// counts against a library: no invariant broken, no pool above its
// optimum. (Convention findings stay where an entry allows the convention:
// the tables do not carry `allow`.) And the reader takes every one of them,
// written as a library file no larger than its tables: no catalogue that
// the compiler writes exceeds a bound of the reader.
#include <gtest/gtest.h>

#include "catalogue_check.h"
#include "catalogue_file.h"
#include "elf_writer.h"
#include "reader.h"
#include "tables.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace cmdpaths_gen;
namespace check = cmdpaths::check;

std::string slurp(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One unit's tables as the library holds them.
struct UnitArrays {
    std::vector<cmd_path_entry> entries;
    std::string pool, enum_pool;
    std::vector<cmd_enum_item> enum_items;
    std::vector<cmd_foreign_ref> index;
    std::vector<cmd_info_item> info;
};

// The marker (with its placeholder word, if any), then every string with its NUL.
std::string pool_bytes(const Pool &p)
{
    std::string bytes = p.head;
    for (const PoolString &s : p.strings)
        bytes += s.text + '\0';
    return bytes; // its own NUL ends a pool without strings
}

UnitArrays arrays_of(const UnitTables &t)
{
    UnitArrays a;
    for (const TableEntry &e : t.entries) {
        cmd_path_entry x{};
        x.entry_num = e.entry_num;
        x.attr = e.attr;
        x.cid = e.cid;
        x.enum_idx = e.enum_idx;
        x.flags = e.flags;
        auto set = [&](int k, uint32_t &off, int32_t &depth, int32_t &parent) {
            off = e.refs[k].off;
            depth = e.refs[k].depth;
            parent = e.refs[k].parent;
        };
        set(cli, x.cli_off, x.cli_depth, x.cli_parent);
        set(yes, x.yes_off, x.yes_depth, x.yes_parent);
        set(no, x.no_off, x.no_depth, x.no_parent);
        set(ro, x.ro_off, x.ro_depth, x.ro_parent);
        a.entries.push_back(x);
    }
    a.entries.push_back({});
    a.pool = pool_bytes(t.path_pool);
    a.enum_pool = pool_bytes(t.enum_pool);
    for (const EnumRow &r : t.enum_items)
        a.enum_items.push_back({r.value, r.name_off});
    for (const IndexRow &r : t.index)
        a.index.push_back({r.seq, r.attr, r.cid, r.at_entry});
    for (const InfoRow &r : t.info)
        a.info.push_back({r.cid, r.first_seq});
    a.info.push_back({0, 0});
    return a;
}

struct Built {
    bool clean = false;
    std::size_t warnings = 0;
    std::string messages;
    check::Report report;
    std::string findings;
    std::string refused; // the reader's refusal of the library file, if any
};

// The compiled tables as a library file, and the reader over it.
std::string refusal(const Registry &registry, const std::vector<UnitArrays> &arrays)
{
    elf_writer::Catalogue c;
    c.names.push_back(registry.placeholder);
    for (std::size_t i = 0; i < registry.components.size(); ++i) {
        const Component &comp = registry.components[i];
        c.names.push_back(comp.name);
        c.descriptors.push_back({comp.number, -1});
        if (comp.kind == Kind::absent)
            continue;
        const UnitArrays &a = arrays[i];
        c.descriptors.back().unit = static_cast<int>(c.units.size());
        c.units.push_back({a.entries, a.info, a.pool, a.enum_pool, a.enum_items, a.index});
    }
    c.descriptors.push_back({0, -1});
    try {
        std::string file = elf_writer::catalogue_file(c);
        cmdpaths::reader::CatalogueFile::from_bytes(std::vector<unsigned char>(file.begin(), file.end()));
    } catch (const cmdpaths::reader::ReadError &e) {
        return e.message;
    }
    return "";
}

// Compiles the registry and units (by name) as cmdpaths-gen does, without
// writing anything, and checks the tables.
Built build(const std::string &registry_text, const std::map<std::string, std::string> &units)
{
    Built b;
    Diagnostics d;
    Registry registry = parse_registry("registry.yaml", registry_text, d);
    std::vector<UnitTables> tables;
    for (const Component &c : registry.components) {
        if (c.kind == Kind::unit) {
            auto it = units.find(c.name);
            if (it == units.end())
                return b;
            Unit u = parse_unit(c.name + ".yaml", it->second, c, d);
            if (!u.clean)
                return b;
            tables.push_back(build_tables(u, d));
        } else if (c.kind != Kind::absent) {
            tables.push_back(empty_tables(c));
        } else {
            tables.emplace_back();
        }
    }
    if (d.errors())
        return b;
    b.clean = true;
    b.warnings = d.warnings();
    for (const Diagnostic &x : d.all())
        b.messages += format(x) + "\n";

    std::vector<UnitArrays> arrays;
    arrays.reserve(tables.size());
    for (const UnitTables &t : tables)
        arrays.push_back(arrays_of(t));
    std::vector<comp_info_def> descriptors;
    std::vector<const char *> names{registry.placeholder.c_str()};
    for (std::size_t i = 0; i < registry.components.size(); ++i) {
        const Component &c = registry.components[i];
        names.push_back(c.name.c_str());
        comp_info_def desc{c.number, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        if (c.kind != Kind::absent) {
            UnitArrays &a = arrays[i];
            desc = {c.number, a.entries.data(), a.info.data(), a.pool.data(),
                    a.enum_items.data(), a.enum_pool.data(), a.index.data()};
        }
        descriptors.push_back(desc);
    }
    descriptors.push_back({});
    check::CatalogueView view{descriptors.data(), names.data(), static_cast<int32_t>(names.size()), {}};
    b.report = check::check_catalogue(view);
    for (const check::Finding &f : b.report.findings)
        b.findings += check::format_finding(f, view) + "\n";
    b.refused = refusal(registry, arrays);
    return b;
}

void expect_agreement(const Built &b, const std::string &what)
{
    if (!b.clean)
        return;
    EXPECT_EQ(b.report.count(check::Severity::invariant) + b.report.count(check::Severity::compression), 0u)
        << what << ":\n" << b.findings;
    EXPECT_EQ(b.refused, "") << what;
}

const std::string fuzz_registry =
    "placeholder: zero\ncomponents:\n  - [1, gone, absent]\n  - [2, idle, empty]\n  - [3, fz, unit]\n";

TEST(CompiledCorpusCheck, FuzzCorpusUnits)
{
    int built = 0;
    for (const auto &file : fs::directory_iterator(COMPILER_UNIT_CORPUS)) {
        const Built b = build(fuzz_registry, {{"fz", slurp(file.path())}});
        built += b.clean;
        expect_agreement(b, file.path().filename().string());
    }
    EXPECT_GT(built, 10);
}

TEST(CompiledCorpusCheck, TestCatalogues)
{
    for (const char *dir : {COMPILER_EXAMPLES, COMPILER_GOLDEN, BUNDLED_CATALOGUE}) {
        std::map<std::string, std::string> units;
        for (const auto &file : fs::directory_iterator(dir)) {
            if (file.path().extension() == ".yaml" && file.path().stem() != "registry")
                units[file.path().stem().string()] = slurp(file.path());
        }
        Built b = build(slurp(fs::path(dir) / "registry.yaml"), units);
        EXPECT_TRUE(b.clean) << dir << ":\n" << b.messages;
        expect_agreement(b, dir);
    }
}

// A command that names its foreign attribute again at its end, before a
// command of the same command id whose first entry is that attribute: the
// second mention's record carries the next command's head number, and
// names no entry of its own.
TEST(CompiledCorpusCheck, SecondMentionBeforeATwinCommand)
{
    Built b = build(fuzz_registry, {{"fz", "unit: fz\ncommands:\n"
                                           "  - cid: 2\n    entries:\n"
                                           "      - {foreign: 1, type: 0x01, cli: /@/show/port/a}\n"
                                           "      - again: 1\n"
                                           "  - cid: 2\n    entries:\n"
                                           "      - {foreign: 1, type: 0x01, cli: /@/show/port/b, allow: [unreachable]}\n"}});
    ASSERT_TRUE(b.clean) << b.messages;
    EXPECT_EQ(b.warnings, 0u) << b.messages;
    EXPECT_EQ(b.findings, "");
}

// Shapes far from the bundled catalogue's, at the compiler's own limits
// or beyond what a bound once allowed: each compiles without a warning,
// holds every rule and is read.
TEST(CompiledCorpusCheck, LargeShapesAreRead)
{
    auto unit = [](const std::string &commands) { return "unit: fz\ncommands:\n" + commands; };
    std::string deepening, refs = "  - cid: 7\n    entries:\n", wide, deep;
    // 300 cli paths each one component deeper than the one before, and
    // each ending in a leaf of 1900 bytes that the next does not share.
    std::string mode = "/@/show";
    for (int k = 1; k <= 300; ++k) {
        mode += "/c" + std::to_string(k);
        deepening += "  - cid: " + std::to_string(k) + "\n    entries:\n      - {attr: " + std::to_string(k) +
                     ", type: 0x01, cli: " + mode + "/" + std::string(1900, 'x') + "}\n";
    }
    // One command of references only: 50000 of them.
    for (int k = 2; k < 50002; ++k)
        refs += "      - ref: -" + std::to_string(k) + "\n";
    // A chain of 3000 paths each the one before and one component more,
    // the longest 39000 bytes or so.
    std::string chain = "/@/show";
    for (int k = 1; k <= 3000; ++k) {
        chain += "/" + std::to_string(k % 10) + std::string(8, 'p');
        deep += "  - cid: " + std::to_string(k) + "\n    entries:\n      - {attr: " + std::to_string(k % 30000 + 1) +
                ", type: 0x01, cli: " + chain + "}\n";
    }
    for (const auto &[what, text] : {std::pair{"deepening paths", unit(deepening)}, {"references", unit(refs)},
                                     {"a chain of long paths", unit(deep)}}) {
        Built b = build(fuzz_registry, {{"fz", text}});
        ASSERT_TRUE(b.clean) << what << ":\n" << b.messages;
        EXPECT_EQ(b.warnings, 0u) << what << ":\n" << b.messages.substr(0, 2000);
        expect_agreement(b, what);
    }
}

} // namespace
