// SPDX-License-Identifier: Apache-2.0
// The checker over fixture catalogues: the good one passes with no finding
// and its figures; each broken one yields exactly the expected findings.
#include <algorithm>
#include <array>
#include <functional>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalogue_check.h"
#include "fixture_catalogue.h"

namespace {

using cmdpaths::check::check_catalogue;
using cmdpaths::check::format_finding;
using cmdpaths::check::PoolFigure;
using cmdpaths::check::Report;
using cmdpaths::check::Severity;
using fixture::Catalogue;
using testing::ElementsAreArray;

// Renders the findings in report order through the view they came from, so a test compares the
// exact text, the order and the number of messages at once. A finding that is missing, extra or
// out of place fails the comparison.
std::vector<std::string> lines(const Report &report, const Catalogue &c) {
    std::vector<std::string> out;
    for (const auto &f : report.findings)
        out.push_back(format_finding(f, c.view));
    return out;
}

// The broken cases below start from this same fixture. As long as it gives no finding, whatever
// they report comes from the change they make.
TEST(CatalogueCheck, GoodCatalogueHasNoFindings) {
    Catalogue c = fixture::good();
    Report r = check_catalogue(c.view);
    EXPECT_THAT(lines(r, c), testing::IsEmpty());
    EXPECT_FALSE(r.failed());
}

// A figure holds component number, bytes, optimum and whether the optimum is exact. Components 2
// and 4 have tables but no entries and get no figure, so the list has two items for the four
// units.
TEST(CatalogueCheck, PoolsOfTheGoodCatalogueAreOptimal) {
    Catalogue c = fixture::good();
    Report r = check_catalogue(c.view);
    std::vector<PoolFigure> want = {{3, 82, 82, true}, {5, 1041, 1041, true}};
    EXPECT_EQ(r.pools, want);
}

// These numbers are tied to the fixture's contents: an entry, list or record added to it moves
// several of them together. The sums noted below help to work out the new values.
TEST(CatalogueCheck, FiguresOfTheGoodCatalogue) {
    Catalogue c = fixture::good();
    const auto s = check_catalogue(c.view).stats;
    // The six names include the placeholder at index 0, which is no component. The remaining five
    // split into 1 absent, 2 empty and 2 populated.
    EXPECT_EQ(s.names, 6u);
    EXPECT_EQ(s.components, 5u);
    EXPECT_EQ(s.absent, 1u);
    EXPECT_EQ(s.empty, 2u);
    EXPECT_EQ(s.populated, 2u);
    // Component 5 has 11 entries and component 3 has 4. Terminator entries are not counted here,
    // but they do count in the table bytes further down.
    EXPECT_EQ(s.entries, 15u);
    EXPECT_EQ(s.largest_table, 11u);
    // Component 3 has 3 commands and component 5 has 8. Two cids label two commands each, so 11
    // commands share 9 ids. By first word they split into 6 show, 1 clear, 1 test and 3 others,
    // which again makes 11.
    EXPECT_EQ(s.commands, 11u);
    EXPECT_EQ(s.command_ids, 9u);
    // Seven commands of one entry and four of two entries give 7 + 4 * 2 = 15, the entry count.
    EXPECT_EQ(s.single_entry_commands, 7u);
    EXPECT_EQ(s.largest_command, 2u);
    // The columns follow the checker's kind index: cli, yes, no, readonly. Each of the 15 entries
    // has a cli path, while a single entry has a no path. Six cli paths stand alone at depth 0, so
    // the other nine take their beginning from a parent entry.
    const uint32_t paths[] = {15, 7, 1, 5}, depth0[] = {6, 2, 1, 1}, empty[] = {1, 0, 0, 0},
                   longest[] = {59, 114, 103, 50};
    for (int k = 0; k < cmdpaths::check::path_kinds; ++k) {
        // Puts the kind's name into a failure message, which would otherwise show the loop's
        // comparisons without telling which column failed.
        SCOPED_TRACE(cmdpaths::check::kind_name(k));
        EXPECT_EQ(s.kinds[k].paths, paths[k]);
        EXPECT_EQ(s.kinds[k].depth0, depth0[k]);
        EXPECT_EQ(s.kinds[k].empty_tails, empty[k]);
        // The length is that of the expanded path, not of the tail stored in the pool. The 103 in
        // the third column is the no path of component 5's entry 1, counted from "/configure" to
        // "/__XML__PARAM_value".
        EXPECT_EQ(s.kinds[k].longest, longest[k]);
    }
    EXPECT_EQ(s.greatest_depth, 7);
    EXPECT_EQ(s.longest_chain, 3u);
    EXPECT_EQ(s.output_fields, 5u);
    EXPECT_EQ(s.output_commands, 3u);
    EXPECT_EQ(s.key_entries, 3u);
    EXPECT_EQ(s.mark_entries, 2u);
    EXPECT_EQ(s.mode_entries, 2u);
    EXPECT_EQ(s.enum_units, 1u);
    EXPECT_EQ(s.enum_lists, 2u);
    // The list {0, 1, 2} gives three items and {65536, 0} gives two. The zero item at the start of
    // the table and the terminators after each list are left out.
    EXPECT_EQ(s.enum_items, 5u);
    EXPECT_EQ(s.foreign_entries, 3u);
    EXPECT_EQ(s.info_units, 1u);
    EXPECT_EQ(s.info_items, 4u);
    // Three foreign entries need one attribute record each. The fourth is a second mention of
    // entry 8's attribute, made at entry 10, which is allowed because an earlier record of the
    // same block already names it.
    EXPECT_EQ(s.attribute_records, 4u);
    EXPECT_EQ(s.reference_records, 4u);
    // The sum of the two pool figures, 82 + 1041. The placeholder pools of the empty units are not
    // part of it and appear in the readonly byte count instead.
    EXPECT_EQ(s.pool_bytes, 1123u);
    EXPECT_EQ(s.pool_optimum, 1123u);
    EXPECT_EQ(s.largest_pool, 1041u);
    EXPECT_EQ(s.full_bytes, 1596u);
    // Fifteen entries and one terminator for each of the four units with tables make 19 entries of
    // 68 bytes.
    EXPECT_EQ(s.readonly.entry_tables, 19u * 68);
    // The additions are the pools of the empty units with their closing NUL: "^/dummy" takes 8
    // bytes and "^" takes 2.
    EXPECT_EQ(s.readonly.path_pools, 1123u + 8 + 2);
    // Component 5 has 8 items: item 0, three values, a terminator, two values and a terminator.
    // The other three units hold the single item {0, 0}, which makes 11.
    EXPECT_EQ(s.readonly.enum_tables, 11u * 8);
    // Component 5 uses 30 bytes for its names. Two units without lists hold "^dummy" with its NUL,
    // 7 bytes each, and the last holds "^" with its NUL.
    EXPECT_EQ(s.readonly.enum_pools, 30u + 7 + 7 + 2);
    // Component 5 has 13 records, positions 0 to 12: eight real ones, the zero record at the start
    // and four zero records that close its blocks. One zero record in each of the other three
    // units makes 16.
    EXPECT_EQ(s.readonly.foreign_indexes, 16u * 16);
    // Component 5 has four items and a terminator. The other three units have the terminator
    // alone.
    EXPECT_EQ(s.readonly.info_tables, 8u * 8);
    EXPECT_EQ(s.readonly.total(), 1292u + 1133 + 88 + 46 + 256 + 64);
    // Commands: shared 1 (cid 0, @/configure), 3 (@show), 4 (/@/show);
    // lacp 1 (sub-mode), 3 (global, mode-entering), 4 clear, 5, 7, 8, 10
    // show, 11 test. Readonly paths: 5 and 6 at depth 0, 8, 9 (__DIGIT__)
    // and 10 (TABLE_module) at depth 1. Lists: {0, 1, 2} and {65536, 0}.
    // Record 6 names entry 8's attribute at entry 10; cids 6 and 12 label
    // two commands each; cid 11 has references only.
    EXPECT_EQ(s.shapes, (cmdpaths::check::Shapes{.empty_dummy = 1,
                                                 .empty_bare = 1,
                                                 .top_level = 7,
                                                 .global_config = 1,
                                                 .sub_modes = 1,
                                                 .empty_mode = 2,
                                                 .sub_mode_paths = 1,
                                                 .show = 6,
                                                 .clear = 1,
                                                 .test = 1,
                                                 .other_word = 3,
                                                 .mode_commands = 2,
                                                 .nesting = {2, 3, 0, 0, 0},
                                                 .per_module = 1,
                                                 .digit_initial = 1,
                                                 .enum_from_zero = 1,
                                                 .enum_above_65535 = 1,
                                                 .second_mentions = 1,
                                                 .shared_cids = 2,
                                                 .reference_only_cids = 1}));
}

// The shapes that the good catalogue lacks, in a unit of their own.
TEST(CatalogueCheck, ShapesOfFieldsKeywordsAndLists) {
    // The sixth name index is free in the good catalogue, so the new name and the unit stored
    // under key 6 meet at component number 6. Name and unit have to be added together, before
    // build().
    Catalogue c = fixture::good();
    c.names.push_back("shapes_demo");
    c.units[6] = fixture::shapes_unit();
    c.build();
    Report r = check_catalogue(c.view);
    // The added unit has to obey every rule as well, otherwise the shape counts below could rest
    // on a unit that the checker partly rejects.
    EXPECT_THAT(lines(r, c), testing::IsEmpty());
    const auto &sh = r.stats.shapes;
    // Seven from the good catalogue and two from the new unit, one of them a show command and the
    // other a debug command.
    EXPECT_EQ(sh.top_level, 9u);
    EXPECT_EQ(sh.show, 7u);
    EXPECT_EQ(sh.debug, 1u);
    // The index is the number of TABLE and ROW pairs in a readonly path. The first two columns are
    // those of the good catalogue, and the new unit adds one path each with two, three and four
    // pairs.
    EXPECT_EQ(sh.nesting, (std::array<uint32_t, 5>{2, 3, 1, 1, 1}));
    EXPECT_EQ(sh.deeper_nesting, 0u);
    EXPECT_EQ(sh.mib_tables, 1u);
    EXPECT_EQ(sh.plain_containers, 1u);
    EXPECT_EQ(sh.echo_keywords, 1u);
    EXPECT_EQ(sh.bit_flag_unions, 1u);
    // Unchanged from the good catalogue, as are the shared cids below: the new unit must not add
    // to either count.
    EXPECT_EQ(sh.enum_from_zero, 1u);
    EXPECT_EQ(sh.shared_cids, 2u);

    // A fifth pair of tables is deeper than the figures' columns; without
    // the union item the flags are a plain list.
    c.unit(6).path_pool.replace(c.unit(6).path_pool.find("/TABLE_d/ROW_d/cost"), 19,
                                "/TABLE_d/ROW_d/TABLE_e/ROW_e/cost");
    // 8 is a single bit, so no item of the list combines the flags of the others any more and the
    // union count falls from 1 to 0.
    c.unit(6).enum_table[4].value = 8;
    // The replacement is longer than the 19 characters it takes the place of, so the string may
    // have moved. The descriptors hold raw pointers into the units' strings and vectors, and an
    // edit that changes their size is therefore followed by build().
    c.build();
    r = check_catalogue(c.view);
    // The path with four pairs now has five and leaves the last column. It is counted in
    // deeper_nesting and not dropped, so the total number of readonly paths stays the same.
    EXPECT_EQ(r.stats.shapes.nesting, (std::array<uint32_t, 5>{2, 3, 1, 1, 0}));
    EXPECT_EQ(r.stats.shapes.deeper_nesting, 1u);
    EXPECT_EQ(r.stats.shapes.bit_flag_unions, 0u);
}

// The library's exported <unit>_command_info_table objects, as a resolver.
TEST(CatalogueCheck, ExportedCommandInfoTables) {
    Catalogue c = fixture::good();
    // The transparent comparator lets the resolver look up a string_view directly, without making
    // a std::string for each call.
    std::map<std::string, const cmd_info_item *, std::less<>> exports;
    for (auto &[n, u] : c.units)
        exports[c.names[n]] = u.info_table.data();
    // The resolver gets the bare unit name, without the "_command_info_table" suffix, and answers
    // null when there is no such export. It captures the map by reference, so the changes made
    // further down are seen by the second check without setting the resolver again. The map must
    // outlive each use of the view.
    c.view.exported_info_table = [&](std::string_view name) -> const cmd_info_item * {
        auto it = exports.find(name);
        return it == exports.end() ? nullptr : it->second;
    };
    // Component 1 has no tables and no export, which is the consistent state: a missing export is
    // a finding for units with tables only.
    EXPECT_THAT(lines(check_catalogue(c.view), c), testing::IsEmpty());

    // Three different disagreements at once: a unit whose export is another unit's table, a unit
    // without an export, and an export for a component without tables. Each is compared by
    // address, so the contents of the tables play no part.
    exports["empty_bare"] = c.unit(2).info_table.data();
    exports.erase("empty_dummy");
    exports["absent_one"] = c.unit(3).info_table.data();
    // The findings come in component order 1, 2, 4, not in the order of the edits above.
    EXPECT_THAT(lines(check_catalogue(c.view), c),
                ElementsAreArray({
                    "invariant: component 1 (absent_one): has no tables but the library exports "
                    "absent_one_command_info_table",
                    "invariant: component 2 (empty_dummy): the library exports no "
                    "empty_dummy_command_info_table",
                    "invariant: component 4 (empty_bare): info_table does not point at the "
                    "exported empty_bare_command_info_table",
                }));
}

// Units numbered up to 254 carry their number in the component byte of
// their attribute ids, those above carry 0xFF.
TEST(CatalogueCheck, ComponentByteAbove254) {
    // Built from nothing instead of from the good fixture, because the component numbers have to
    // reach the boundary. There are 256 names, but units are added for 254 and 255 alone; the
    // other components stay without tables.
    Catalogue c;
    c.names = {"zero"};
    for (int n = 1; n <= 255; ++n)
        c.names.push_back("comp" + std::to_string(n));
    // The two numbers on either side of the boundary. 254 is the last whose number is its
    // component byte, and 255 is the first that is counted as above 254.
    for (uint32_t n : {254u, 255u}) {
        fixture::Unit u;
        // The component byte sits in bits 16 to 23, so the two attributes become 0x11FE0001 and
        // 0x11FF0001. The cap at 0xFF states the rule for greater numbers and changes nothing for
        // these two. The entry is a head entry because a table may not begin with any other, and
        // the empty initializer after it is the terminator.
        u.entries = {{1, 0x11000001 | (std::min(n, 0xFFu) << 16), 2, 1, 0, 0, 0, CMD_ENTRY_HEAD,
                      0, 0, 0, 0, 0, 0, 0, 0, 0},
                     {}};
        u.path_pool = fixture::pool({"/@/show/unit"});
        // A unit without lists, foreign attributes or command info still needs all six tables.
        // Each of these holds just its zero element.
        u.enum_table = {{0, 0}};
        u.enum_pool = fixture::pool({});
        u.foreign_index = {{0, 0, 0, 0}};
        u.info_table = {{0, 0}};
        c.units[static_cast<int32_t>(n)] = u;
    }
    c.build();
    Report r = check_catalogue(c.view);
    EXPECT_THAT(lines(r, c), testing::IsEmpty());
    // Only component 255 is counted. It has tables and entries, so it appears in both figures.
    EXPECT_EQ(r.stats.shapes.units_above_254, 1u);
    EXPECT_EQ(r.stats.shapes.populated_above_254, 1u);

    // Swaps the two component bytes. This shows that 0xFF is not accepted as a wildcard: unit 254
    // must carry its own number, and unit 255 must not carry 0xFE. The edit is in place, so
    // build() is not needed.
    c.unit(255).entries[0].attr = 0x11FE0001;
    c.unit(254).entries[0].attr = 0x11FF0001;
    EXPECT_THAT(lines(check_catalogue(c.view), c),
                ElementsAreArray({
                    "invariant: component 254 (comp254), entry 1: attr 0x11ff0001 has component "
                    "byte 0xff, expected 0xfe",
                    "invariant: component 255 (comp255), entry 1: attr 0x11fe0001 has component "
                    "byte 0xfe, expected 0xff",
                }));
}

// One way to break the good catalogue and the complete list of messages it must give. A single
// wrong value can violate several rules, so follow-on findings are listed too, in the order in
// which the checker reports them.
struct Case {
    const char *name;
    // Gets a fresh good catalogue and changes it in place. It has to call build() itself if it
    // changes the size of a table or pool.
    std::function<void(Catalogue &)> breaks;
    std::vector<std::string> findings;
};

// Shorthands for the units of the fixture.
cmd_path_entry &entry(Catalogue &c, int32_t comp, int32_t pos) { return c.unit(comp).entries[pos]; }
// Overwrites the first occurrence in the pool. The texts must be equally long because entries
// refer to tails by byte offset: a shift would break every later tail and bury the intended
// finding under others. A failed assertion leaves this helper alone, and the calling test goes on
// with the pool unchanged.
void replace_in_pool(std::string &pool, std::string_view from, std::string_view to) {
    auto at = pool.find(from);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(from.size(), to.size());
    pool.replace(at, from.size(), to);
}

// Has to stand above the case table: both are built at program start, in the order of their
// definition, and the table's messages are put together from this string.
const std::string L = "component 5 (lacp_demo)";

// Positions in the edits count from 0 and entry numbers in the messages from 1, so entry(c, 5, 1)
// is reported as entry 2. Descriptors are shifted likewise: descriptors[1] is component 2, and
// descriptors[5] is the terminator after five components. Enum items, index records and command
// info items are reported by their own index, without a shift.
const Case cases[] = {
    // ---- The registry
    {"ComponentNumber", [](Catalogue &c) { c.descriptors[1].comp_num = 7; },
     {"invariant: component 2 (empty_dummy): comp_num is 7, expected 2 (index + 1)"}},
    {"SomePointersSet", [](Catalogue &c) { c.descriptors[1].enum_pool = nullptr; },
     {"invariant: component 2 (empty_dummy): has 5 of the six table pointers set (entries, "
      "info_table, path_pool, enum_table, foreign_index); a descriptor holds all six or none"}},
    {"SharedTable", [](Catalogue &c) { c.descriptors[3].enum_table = c.descriptors[1].enum_table; },
     {"invariant: component 4 (empty_bare): enum_table is also the enum_table of component 2"}},
    {"NameCount", [](Catalogue &c) { c.view.name_count = 5; },
     {"invariant: registry: last_component_idx is 5, expected 6 (descriptors + 1)"}},
    {"TerminatorDescriptor",
     [](Catalogue &c) { c.descriptors[5].path_pool = c.unit(2).path_pool.c_str(); },
     {"invariant: registry: terminator descriptor (index 5) has non-zero pointer words"}},
    {"DuplicateComponentName", [](Catalogue &c) { c.name_ptrs[4] = "empty_dummy"; },
     {"invariant: component 4 (empty_dummy): name \"empty_dummy\" is also the name of "
      "component 2"}},
    {"PlaceholderNameReused", [](Catalogue &c) { c.name_ptrs[1] = "zero"; },
     {"invariant: component 1 (zero): name \"zero\" is also the placeholder name"}},
    {"NameCharacters", [](Catalogue &c) { c.name_ptrs[1] = "bad name\n"; },
     {"invariant: component 1: name \"bad name\\x0a\" holds a character other than letters, "
      "digits and '_'"}},
    {"EmptyName", [](Catalogue &c) { c.name_ptrs[1] = ""; },
     {"invariant: component 1: name is empty"}},
    {"NullPlaceholder", [](Catalogue &c) { c.name_ptrs[0] = nullptr; },
     {"invariant: registry: placeholder name is null"}},
    {"UnitNameNotAnIdentifier", [](Catalogue &c) { c.name_ptrs[5] = "5lacp"; },
     {"invariant: component 5 (5lacp): name \"5lacp\" begins with a digit and cannot name its "
      "unit's exported table"}},

    // ---- Entries and path references
    {"EntryNumber", [](Catalogue &c) { entry(c, 5, 1).entry_num = 5; },
     {"invariant: " + L + ", entry 2: entry_num is 5, expected 2"}},
    {"NegativeEntryNumberWithoutForeignFlag", [](Catalogue &c) { entry(c, 5, 1).entry_num = -2; },
     {"invariant: " + L + ", entry 2: entry_num is -2 but attr 0x14050002 has no foreign flag "
                          "(bit 15)",
      "invariant: " + L + ", entry 2: foreign entry has no attribute record in the index"}},
    {"ForeignAttributeWithPositiveEntryNumber", [](Catalogue &c) { entry(c, 5, 7).entry_num = 8; },
     {"invariant: " + L + ", entry 8: entry_num is 8 but attr 0x11058008 is foreign (bit 15 set)",
      "invariant: " + L + ": index record 4 names attr 0x11058008 at entry 8, which is not its "
                          "foreign entry, and no earlier record of its block names that attribute",
      "invariant: " + L + ": index record 6 names attr 0x11058008 at entry 10, which is not its "
                          "foreign entry, and no earlier record of its block names that "
                          "attribute"}},
    {"ComponentByte", [](Catalogue &c) { entry(c, 5, 3).attr = 0x01060004; },
     {"invariant: " + L + ", entry 4: attr 0x01060004 has component byte 0x06, expected 0x05"}},
    {"FlagsAboveTheNibbles", [](Catalogue &c) { entry(c, 5, 3).flags |= 0x10000; },
     {"invariant: " + L + ", entry 4: flags 0x00010f00 set bits above the four marker nibbles"}},
    {"TerminatorEntry", [](Catalogue &c) { entry(c, 5, 11).cli_depth = 1; },
     {"invariant: " + L + ", entry 12: terminator entry (entry_num 0) has non-zero words"}},
    {"AbsentPathWithDepth", [](Catalogue &c) { entry(c, 5, 3).yes_depth = 2; },
     {"invariant: " + L + ", entry 4: yes path is absent (offset 0) but has depth 2 and parent 0"}},
    {"NegativeDepth", [](Catalogue &c) { entry(c, 5, 6).cli_depth = -1; },
     {"invariant: " + L + ", entry 7: cli depth is negative (-1)"}},
    {"DepthZeroWithParent", [](Catalogue &c) { entry(c, 5, 3).cli_parent = 2; },
     {"invariant: " + L + ", entry 4: cli path at depth 0 has parent 2, expected 0"}},
    {"EmptyTailAtDepthZero", [](Catalogue &c) { entry(c, 5, 1).cli_depth = 0; },
     {"invariant: " + L + ", entry 2: cli tail at depth 0 is empty",
      "convention: " + L + ", entry 2: cli path \"\" holds 0 '@', expected 1"}},
    // Entry 5's cli path cannot be expanded, nor those that build on it.
    {"ParentNotBefore", [](Catalogue &c) { entry(c, 5, 4).cli_parent = 4; },
     {"invariant: " + L + ", entry 5: cli parent is position 4, not before the entry's own "
                          "position 4"}},
    {"ParentWithoutPath", [](Catalogue &c) { entry(c, 5, 5).ro_parent = 3; },
     {"invariant: " + L + ", entry 6: readonly parent (position 3) has no readonly path"}},
    {"ParentNotShallower", [](Catalogue &c) { entry(c, 5, 5).cli_parent = 1; },
     {"invariant: " + L + ", entry 6: cli depth 5 is not above the parent's depth 5 (position 1)"}},
    {"ParentTailTooShort", [](Catalogue &c) { entry(c, 5, 8).cli_depth = 8; },
     {"invariant: " + L + ", entry 9: cli parent's tail (position 7) holds 4 '/', depth 8 over the "
                          "parent's depth 3 needs 5",
      "convention: " + L + ", entry 9: cli path "
                           "\"/@/show/lacp/neighbor/__readonly__/TABLE_nbr/partner/1K-blocks\" does "
                           "not end with its readonly path as a cli path writes it "
                           "(\"/__readonly__/TABLE_nbr/1K-blocks\")"}},
    {"TailWithoutSlash", [](Catalogue &c) { c.unit(5).path_pool[642] = 'x'; },
     {"invariant: " + L + ", entry 7: cli tail \"xinterface/if0\" at depth 3 neither is empty nor "
                          "begins with '/'"}},
    // The tail stays in the pool: the next tail no longer follows the last
    // one used, and the pool is 15 bytes over its optimum.
    {"NoCliPath",
     [](Catalogue &c) {
         // All three words are cleared because an absent path that keeps a depth or parent is a
         // finding of its own. The unused tail "/interface/if0" takes 14 characters and a NUL,
         // which explains both the step from 642 to 657 and the optimum of 1041 - 15 = 1026.
         entry(c, 5, 6).cli_off = 0;
         entry(c, 5, 6).cli_depth = 0;
         entry(c, 5, 6).cli_parent = 0;
     },
     {"invariant: " + L + ", entry 7: has no cli path",
      "invariant: " + L + ", entry 8: cli tail at pool offset 657, expected 642 (tails follow one "
                          "another in entry order)",
      "compression: " + L + ": path pool holds 1041 bytes, the optimum is 1026 (15 more)"}},
    {"FirstEntryNotHead", [](Catalogue &c) { entry(c, 3, 0).flags = CMD_ENTRY_MODE; },
     {"invariant: component 3 (shared_modes), entry 1: first entry of the table is not a head "
      "entry (CMD_ENTRY_HEAD)"}},
    {"CidWithinCommand", [](Catalogue &c) { entry(c, 5, 5).cid = 7; },
     {"invariant: " + L + ", entry 6: cid 7 differs from the cid 6 of its command (head entry 5)"}},

    // ---- The path pool
    {"PathPoolMarker", [](Catalogue &c) { c.unit(5).path_pool[0] = '#'; },
     {"invariant: " + L + ": path pool does not begin with '^'"}},
    {"SharedOffset",
     [](Catalogue &c) {
         // Offset 379 is the tail of entry 4, a whole path at depth 0. Entry 11 therefore drops
         // its own depth and parent, so that it expands to the same valid path and the shared
         // offset is the one thing wrong. It is the last entry, so no later tail is out of
         // sequence.
         entry(c, 5, 10).cli_off = 379;
         entry(c, 5, 10).cli_depth = 0;
         entry(c, 5, 10).cli_parent = 0;
     },
     {"invariant: " + L + ", entry 11: cli tail shares pool offset 379 with the cli tail of "
                          "entry 4"}},
    {"PoolOverOptimum",
     [](Catalogue &c) {
         std::string &pool = c.unit(5).path_pool;
         // Cuts off the last tail, which belongs to entry 11 and fills the 16 bytes from 1025 to
         // the end.
         pool.resize(1025);
         // Writes the path in full instead of building on a parent. It takes 17 characters and a
         // NUL, so the pool ends at 1025 + 18 = 1043. The two extra bytes are the "/@" that the
         // parent supplied before. The NUL is pushed separately because append() stops before the
         // literal's own.
         pool.append("/@/test/lacp/ping").push_back('\0');
         // The tail is now the whole path. With the old depth and parent, the parent's beginning
         // would be put before it a second time.
         entry(c, 5, 10).cli_depth = 0;
         entry(c, 5, 10).cli_parent = 0;
         c.build();
     },
     {"compression: " + L + ": path pool holds 1043 bytes, the optimum is 1041 (2 more)"}},

    // ---- Enumerations
    {"EnumItemZero", [](Catalogue &c) { c.unit(5).enum_table[0].value = 3; },
     {"invariant: " + L + ": enum item 0 is {3, 0}, expected {0, 0}"}},
    {"EnumPoolMarker", [](Catalogue &c) { c.unit(5).enum_pool[0] = 'x'; },
     {"invariant: " + L + ": enum pool does not begin with '^'"}},
    {"ListOfTwoEntries", [](Catalogue &c) { entry(c, 5, 9).enum_idx = 1; },
     {"invariant: " + L + ", entry 10: enum_idx 1 is also the list of entry 6"}},
    {"ListIndexInsideAList", [](Catalogue &c) { entry(c, 5, 9).enum_idx = 6; },
     {"invariant: " + L + ", entry 10: enum_idx 6 is not the next list, expected 5 (lists follow "
                          "one another in entry order)",
      "invariant: " + L + ", entry 10: enum item 6 has name offset 21, expected 15 (names follow "
                          "one another in item order)"}},
    {"ListIndexAtATerminator", [](Catalogue &c) { entry(c, 5, 9).enum_idx = 4; },
     {"invariant: " + L + ", entry 10: enum_idx 4 is not the next list, expected 5 (lists follow "
                          "one another in entry order)",
      "invariant: " + L + ", entry 10: enum_idx 4 names a terminator item, not a list"}},
    {"DuplicateValue", [](Catalogue &c) { c.unit(5).enum_table[2].value = 0; },
     {"invariant: " + L + ", entry 6: enum list at 1 holds value 0 twice (items 1 and 2)"}},
    {"DuplicateEnumName", [](Catalogue &c) { replace_in_pool(c.unit(5).enum_pool, "even", "none"); },
     {"invariant: " + L + ", entry 6: enum list at 1 holds name \"none\" twice (items 1 and 2)"}},
    {"SharedName", [](Catalogue &c) { c.unit(5).enum_table[3].name_off = 6; },
     {"invariant: " + L + ", entry 6: enum item 3 shares name offset 6 with item 2",
      "invariant: " + L + ", entry 6: enum list at 1 holds name \"even\" twice (items 2 and 3)",
      "invariant: " + L + ", entry 10: enum item 5 has name offset 15, expected 11 (names follow "
                          "one another in item order)"}},
    {"EmptyEnumName", [](Catalogue &c) { c.unit(5).enum_pool[21] = '\0'; },
     {"invariant: " + L + ", entry 10: enum item 6 has an empty name"}},
    {"ListTerminatorValue", [](Catalogue &c) { c.unit(5).enum_table[4].value = 9; },
     {"invariant: " + L + ", entry 6: enum list at 1 ends with item 4 of value 9, expected 0"}},

    // ---- Foreign-attribute index and command info table
    {"IndexPositionZero", [](Catalogue &c) { c.unit(5).foreign_index[0].seq = 1; },
     {"invariant: " + L + ": index position 0 is not a zero record"}},
    {"RecordSeq", [](Catalogue &c) { c.unit(5).foreign_index[4].seq = 9; },
     {"invariant: " + L + ": index record 4 has seq 9, expected 4"}},
    {"RecordCidWithinBlock", [](Catalogue &c) { c.unit(5).foreign_index[6].cid = 11; },
     {"invariant: " + L + ": index record 6 has cid 11, the block's first record 3 has cid 10"}},
    {"RecordWithAttrZero", [](Catalogue &c) { c.unit(5).foreign_index[3].attr = 0; },
     {"invariant: " + L + ": index record 3 has attr 0 but is not a zero record"}},
    {"AtEntryZero", [](Catalogue &c) { c.unit(5).foreign_index[8].at_entry = 0; },
     {"invariant: " + L + ": index record 8 has at_entry 0, outside 1 to 12"}},
    {"AtEntryDecreases", [](Catalogue &c) { c.unit(5).foreign_index[9].at_entry = 9; },
     {"invariant: " + L + ": index record 9 has at_entry 9, below the 10 of the record before",
      "invariant: " + L + ": index record 9 (cid 11, at_entry 9) precedes entry 9 of cid 10",
      "invariant: " + L + ": block at index record 8 (cid 11, no entries) holds at_entry 9 and "
                          "10, expected one value"}},
    {"RecordAfterTheEntriesOfAGreaterCid", [](Catalogue &c) { c.unit(5).foreign_index[3].at_entry = 11; },
     {"invariant: " + L + ": index record 3 (cid 10, at_entry 11) follows entry 10 of cid 12",
      "invariant: " + L + ": index record 4 has at_entry 8, below the 11 of the record before",
      "invariant: " + L + ": block at index record 3 (cid 10): at_entry 8 to 11 lie outside every "
                          "command of cid 10"}},
    {"AttributeRecordWithoutForeignFlag",
     [](Catalogue &c) { c.unit(5).foreign_index[1].attr = 0x11050001; },
     {"invariant: " + L + ": index record 1 has attr 0x11050001 without the foreign flag (bit 15)",
      "invariant: " + L + ": index record 1 names attr 0x11050001 at entry 1, which is not its "
                          "foreign entry, and no earlier record of its block names that attribute",
      "invariant: " + L + ", entry 1: foreign entry has no attribute record in the index"}},
    {"SecondRecordOfAForeignEntry", [](Catalogue &c) { c.unit(5).foreign_index[3].attr = 0x11058008; },
     {"invariant: " + L + ", entry 8: foreign entry has a second attribute record (index record "
                          "4, after 3)"}},
    {"AttributeRecordOfACidWithoutEntries",
     [](Catalogue &c) { c.unit(5).foreign_index[8].attr = 0x11058008; },
     {"invariant: " + L + ": block at index record 8 (cid 11, no entries) holds attribute record "
                          "8"}},
    {"EmptyBlock",
     [](Catalogue &c) {
         // Record 2 already closes the block before, so clearing record 3 leaves two zero records
         // side by side.
         c.unit(5).foreign_index[3] = {0, 0, 0, 0};
         // Moves the start of the cid 10 block to its next record. Otherwise the command info item
         // would name a zero record, and that would be a second finding.
         c.unit(5).info_table[1].first_seq = 4;
     },
     {"invariant: " + L + ": index records 2 to 3 are zero records side by side (an empty block)"}},
    {"FirstSeq", [](Catalogue &c) { c.unit(5).info_table[2].first_seq = 9; },
     {"invariant: " + L + ": command info item 2 has first_seq 9, expected 8 (the record after the "
                          "zero record closing the block before)"}},
    {"InfoItemCid", [](Catalogue &c) { c.unit(5).info_table[1].cid = 8; },
     {"invariant: " + L + ": command info item 1 has cid 8, its block's records have cid 10"}},
    {"InfoItemsOfACidApart", [](Catalogue &c) { c.unit(5).info_table[3].cid = 10; },
     {"invariant: " + L + ": command info item 3 has cid 10, which item 1 has, with other cids "
                          "between",
      "invariant: " + L + ": command info item 3 has cid 10, its block's records have cid 12"}},
    // Blocks at 11 and 13 belong to the two commands of cid 12, the block
    // at 15 to neither.
    {"SecondBlockOfACommand",
     [](Catalogue &c) {
         fixture::Unit &u = c.unit(5);
         // The last item is the terminator. It is overwritten by a real item, and a new terminator
         // follows after the second one. The three items of cid 12 are adjacent, as items of one
         // cid must be.
         u.info_table.back() = {12, 13};
         u.info_table.push_back({12, 15});
         u.info_table.push_back({0, 0});
         // The index ends at position 12, so the new records are 13 to 16. Each seq equals its
         // position, and each real record is closed by a zero record to keep the blocks apart.
         u.foreign_index.insert(u.foreign_index.end(),
                                {{13, -6, 12, 11}, {0, 0, 0, 0}, {15, -8, 12, 11}, {0, 0, 0, 0}});
         c.build();
     },
     {"invariant: " + L + ": block at index record 15 (cid 12) is a second block of an earlier "
                          "block's command"}},
    {"InfoItemNamesAZeroRecord",
     [](Catalogue &c) {
         // The new item replaces the terminator and points at 13, the position right after the
         // zero record that closes the last block. That is the expected start, so the item is
         // wrong only in that record 13 is itself a zero record.
         fixture::Unit &u = c.unit(5);
         u.info_table.back() = {13, 13};
         u.info_table.push_back({0, 0});
         u.foreign_index.push_back({0, 0, 0, 0});
         c.build();
     },
     {"invariant: " + L + ": command info item 4 (first_seq 13) names a zero record"}},
    {"TerminatingInfoItem", [](Catalogue &c) { c.unit(5).info_table[4].cid = 5; },
     {"invariant: " + L + ": terminating command info item has cid 5, expected 0"}},

    // ---- Path conventions
    {"CliPathWithTwoAts",
     [](Catalogue &c) { replace_in_pool(c.unit(3).path_pool, "/@/show/vlan", "/@/show@vlan"); },
     {"convention: component 3 (shared_modes), entry 4: cli path \"/@/show@vlan/brief\" holds 2 "
      "'@', expected 1"}},
    {"ModeMarkerAndAts",
     [](Catalogue &c) {
         // Tests both directions of the rule with one edit each. Entry 3 keeps a path with two '@'
         // but loses the marker that allows them; entry 4 gains the marker while its path has just
         // one '@'.
         entry(c, 5, 2).flags &= ~CMD_ENTRY_MODE;
         entry(c, 5, 3).flags |= CMD_ENTRY_MODE;
     },
     {"convention: " + L + ", entry 3: cli path "
                           "\"/configure@/lacp/system/sys-name@/configure/lacp-sys\" holds 2 '@', "
                           "expected 1",
      "convention: " + L + ", entry 4: cli path \"/@/clear/lacp/counters/interface/if0\" holds 1 "
                           "'@', expected 2 (a mode-entering entry)"}},
    // The shared unit's one exception is taken by its first such path.
    {"SecondExceptionInTheSharedUnit", [](Catalogue &c) { entry(c, 3, 0).flags &= ~CMD_ENTRY_MODE; },
     {"convention: component 3 (shared_modes), entry 2: cli path \"@/configure/interface@/name\" "
      "holds 2 '@', expected 1"}},
    {"NoPathWithoutNo", [](Catalogue &c) { replace_in_pool(c.unit(5).path_pool, "/no/", "/on/"); },
     {"convention: " + L + ", entry 1: no path "
                           "\"/configure/interface/ethernet/__XML__MODE_if-ethernet/on/lacp/"
                           "port-priority/port-pri/__XML__PARAM_value\" holds 0 components \"no\", "
                           "expected exactly one"}},
    {"ReadonlyPathStart", [](Catalogue &c) { entry(c, 5, 5).ro_depth = 0, entry(c, 5, 5).ro_parent = 0; },
     {"convention: " + L + ", entry 6: readonly path \"/system-mac\" does not begin with "
                           "\"/__readonly__\""}},
    {"ReadonlyTableWithoutRow",
     [](Catalogue &c) { replace_in_pool(c.unit(5).path_pool, "ROW_module/state", "ROW_modulx/state"); },
     {"convention: " + L + ", entry 10: readonly path "
                           "\"/__readonly__/TABLE_module/ROW_modulx/state\" has \"TABLE_module\" "
                           "without \"ROW_module\" right after it",
      "convention: " + L + ", entry 10: readonly path "
                           "\"/__readonly__/TABLE_module/ROW_modulx/state\" has \"ROW_modulx\" "
                           "without \"TABLE_modulx\" right before it",
      "convention: " + L + ", entry 10: yes path "
                           "\"/show/lacp/module/__XML__OPT_Cmd_show_lacp_module___readonly__/"
                           "__readonly__/TABLE_module/ROW_module@/state\" does not end with its "
                           "readonly path as a yes path writes it "
                           "(\"/__readonly__/TABLE_module/ROW_modulx/state\")"}},
    // The yes tail of entry 8 comes before its readonly tail in the pool.
    {"YesPathEnd",
     [](Catalogue &c) { replace_in_pool(c.unit(5).path_pool, "ROW_nbr/partner", "ROW_nbr/partnex"); },
     {"convention: " + L + ", entry 8: yes path "
                           "\"/show/lacp/neighbor/__XML__OPT_Cmd_show_lacp_nbr___readonly__/"
                           "__readonly__/TABLE_nbr/ROW_nbr/partnex\" does not end with its readonly "
                           "path as a yes path writes it (\"/__readonly__/TABLE_nbr/ROW_nbr/partner\")"}},
    {"CliPathEnd",
     [](Catalogue &c) { replace_in_pool(c.unit(5).path_pool, "/module/__readonly__/state",
                                        "/module/__readonly__/statx"); },
     {"convention: " + L + ", entry 10: cli path \"/@/show/lacp/module/__readonly__/statx\" does "
                           "not end with its readonly path as a cli path writes it "
                           "(\"/__readonly__/state\")"}},
    {"Placeholders",
     [](Catalogue &c) {
         // Both placeholder texts are changed at equal length, so the pools stay well formed and
         // only the wording differs. The bare "^" would be accepted as well.
         replace_in_pool(c.unit(2).path_pool, "/dummy", "/dummx");
         replace_in_pool(c.unit(2).enum_pool, "dummy", "dummx");
     },
     {"convention: component 2 (empty_dummy): path pool of an empty unit is \"^/dummx\", "
      "expected \"^/dummy\" or \"^\"",
      "convention: component 2 (empty_dummy): enum pool of a unit without lists is \"^dummx\", "
      "expected \"^dummy\" or \"^\""}},
};

// GoogleTest finds this overload through the argument's type and prints the case name in failures.
// Without it, the parameter would be shown as raw bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class BrokenCatalogue : public testing::TestWithParam<Case> {};

TEST_P(BrokenCatalogue, GivesTheExpectedFindings) {
    // A new catalogue for each case, since the edits are made in place and must not reach the next
    // case.
    Catalogue c = fixture::good();
    GetParam().breaks(c);
    Report r = check_catalogue(c.view);
    EXPECT_THAT(lines(r, c), ElementsAreArray(GetParam().findings));
    // Convention findings alone are warnings.
    bool fails = std::any_of(GetParam().findings.begin(), GetParam().findings.end(),
                             [](const std::string &f) { return !f.starts_with("convention: "); });
    // The expected result follows from the prefixes of the expected messages: a single invariant
    // or compression finding makes the report fail, even next to convention findings. With
    // convention findings alone it must not fail.
    EXPECT_EQ(r.failed(), fails);
}

// A descriptor array without a terminator in reach is one finding: the
// lookups refuse such a catalogue, and its units are not walked, not even
// the broken one among them.
TEST(CatalogueCheck, DescriptorsWithoutTerminator) {
    Catalogue c = fixture::good();
    // A fault that would give a finding if the units were walked. Its absence from the expected
    // list shows that they are not.
    entry(c, 5, 1).entry_num = 5;
    c.descriptors.pop_back();
    // After the terminator is removed, five descriptors remain, and the loop fills the array to
    // exactly 10000. Each has its correct number and six null pointers, like an absent component,
    // so nothing but the lack of a terminator can be reported. A search that went beyond its limit
    // would leave the array.
    for (int32_t n = 6; n <= 10000; ++n)
        c.descriptors.push_back({n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
    // The vector has grown and may have moved, so the view's pointer is taken anew.
    c.view.descriptors = c.descriptors.data();
    Report r = check_catalogue(c.view);
    EXPECT_THAT(lines(r, c),
                ElementsAreArray({"invariant: registry: no terminator among the first 10000 "
                                  "descriptors"}));
    // The refusal comes before any counting, so not even the components with valid descriptors
    // appear in the figures.
    EXPECT_EQ(r.stats.components, 0u);
    EXPECT_EQ(r.stats.entries, 0u);
}

TEST(CatalogueCheck, EntryTableWithoutTerminator) {
    Catalogue c = fixture::good();
    auto &entries = c.unit(5).entries;
    // A copy, not a reference, because assign() below replaces the elements of the vector it is
    // taken from.
    cmd_path_entry filler = entries[3];
    // Exactly as many entries as the search may read, none of them with entry_num 0. Nearly all of
    // them have the wrong number for their position, yet the single expected finding shows that
    // the table is not examined further.
    entries.assign(100000, filler);
    c.build();
    EXPECT_THAT(lines(check_catalogue(c.view), c),
                ElementsAreArray({"invariant: " + L + ": entry table has no terminator among "
                                  "the first 100000 entries"}));
}

// The case name becomes the end of the test name, so a single case can be picked with a filter.
// GoogleTest requires these names to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenCatalogue, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &p) { return p.param.name; });

} // namespace
