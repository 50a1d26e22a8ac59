// SPDX-License-Identifier: Apache-2.0
// The registry of the bundled catalogue: names and numbers, the three kinds
// of descriptor, and the command info table that every unit exports.
#include "catalogue.h"
#include "test_support.h"

#include <dlfcn.h>

#include <cstring>
#include <set>
#include <string>
#include <string_view>

namespace catalogue_test {
namespace {

// EXPECT_EQ records a failed lookup but does not stop the test, so the function still returns num.
// It starts at -1, which is no component's number, because 0 is a real answer, that of the
// placeholder.
int32_t number_of(const char *name) {
    int32_t num = -1;
    EXPECT_EQ(find_comp_index_from_name(name, 0, &num), 1) << name;
    return num;
}

// The length test comes first, so name[0] is read only when there is a character. The first
// character must be an ASCII letter, later ones may also be digits or underscores: "zero" passes,
// "a" is too short and "9ab" starts with a digit.
bool valid_name(std::string_view name) {
    if (name.size() < 2 || name.size() > 22) return false;
    if (!((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'))) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

TEST(Registry, NamesAndDescriptorsGoTogether) {
    ASSERT_GT(last_component_idx, 254) << "a unit above 254 needs more components";
    EXPECT_STREQ(component_idx_2_name[0], "zero");
    int32_t count = 0;
    // The table ends at a descriptor numbered 0. Position i must hold component i + 1, since
    // descriptor() indexes with comp_num - 1 and does not search.
    while (comp_info_table_def[count].comp_num != 0) {
        EXPECT_EQ(comp_info_table_def[count].comp_num, count + 1);
        ++count;
    }
    // The names include the placeholder at position 0, which has no descriptor, so 302 names would
    // go with 301 descriptors.
    EXPECT_EQ(count, last_component_idx - 1);

    std::set<std::string_view> names;
    for (int32_t n = 0; n < last_component_idx; ++n) {
        EXPECT_TRUE(valid_name(component_idx_2_name[n])) << component_idx_2_name[n];
        names.insert(component_idx_2_name[n]);
    }
    // The set drops duplicates, so its size equals the number of names only when no two components
    // share one.
    EXPECT_EQ(names.size(), size_t(last_component_idx));
}

TEST(Registry, UnitsSitAtTheNumbersTheirIdsCarry) {
    // Each enumerator is a fixed number, so a component inserted or removed ahead of one of these
    // units shifts its position and fails here.
    EXPECT_EQ(number_of("shared_modes"), shared_modes);
    EXPECT_EQ(number_of("card_inventory"), card_inventory);
    EXPECT_EQ(number_of("console_svc"), console_svc);
    EXPECT_EQ(number_of("lacp_mgr"), lacp_mgr);
    EXPECT_EQ(number_of("lldp_agent"), lldp_agent);
    EXPECT_EQ(number_of("event_logger"), event_logger);
    EXPECT_EQ(number_of("qos_classifier"), qos_classifier);
    EXPECT_EQ(number_of("stp_engine"), stp_engine);
    EXPECT_EQ(number_of("vrf_registry"), vrf_registry);
    EXPECT_EQ(number_of("nat_agent"), nat_agent);
    EXPECT_EQ(number_of("chassis_env"), chassis_env);
    EXPECT_EQ(number_of("route_store"), route_store);
    EXPECT_EQ(number_of("ipfix_exporter"), ipfix_exporter);
    EXPECT_EQ(number_of("telemetry_stream"), telemetry_stream);
    int32_t num = -1;
    EXPECT_EQ(find_comp_index_from_name("zero", 0, &num), 1);
    EXPECT_EQ(num, 0);
}

// Every descriptor is absent (no pointer), empty (six placeholder arrays) or
// populated; no array is shared, and each unit's command info table is the
// one it exports under its name.
TEST(Registry, DescriptorKinds) {
    int absent = 0, empty_dummy = 0, empty_bare = 0, populated = 0, populated_high = 0;
    std::set<const void *> arrays;
    // A null file name gives a handle on the running program and the libraries loaded with it, so
    // dlsym can look up the tables by their exported names.
    void *self = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(self, nullptr);
    for (int32_t i = 0; comp_info_table_def[i].comp_num != 0; ++i) {
        const comp_info_def &d = comp_info_table_def[i];
        const char *name = component_idx_2_name[i + 1];
        const std::string exported = std::string(name) + "_command_info_table";
        SCOPED_TRACE(name);
        if (!d.entries) {
            ++absent;
            EXPECT_EQ(d.info_table, nullptr);
            EXPECT_EQ(d.path_pool, nullptr);
            EXPECT_EQ(d.enum_table, nullptr);
            EXPECT_EQ(d.enum_pool, nullptr);
            EXPECT_EQ(d.foreign_index, nullptr);
            EXPECT_EQ(dlsym(self, exported.c_str()), nullptr);
            // Its entry 0 passes the bounds check, so a walk driven by it asks
            // for a path there: there is none.
            EXPECT_EQ(cmd_paths_check_bounds(i, 0, nullptr), 1);
            EXPECT_EQ(cmd_path_get_from_entry(i, 0), nullptr);
            continue;
        }
        // These are assertions, not expectations, because the checks below read through the
        // pointers.
        ASSERT_NE(d.info_table, nullptr);
        ASSERT_NE(d.path_pool, nullptr);
        ASSERT_NE(d.enum_table, nullptr);
        ASSERT_NE(d.enum_pool, nullptr);
        ASSERT_NE(d.foreign_index, nullptr);
        EXPECT_EQ(dlsym(self, exported.c_str()), static_cast<const void *>(d.info_table));
        // The set outlives the loop pass, so insert reports an address seen earlier in this unit
        // or in any unit before it.
        for (const void *p : {static_cast<const void *>(d.entries), static_cast<const void *>(d.info_table),
                              static_cast<const void *>(d.path_pool), static_cast<const void *>(d.enum_table),
                              static_cast<const void *>(d.enum_pool), static_cast<const void *>(d.foreign_index)})
            EXPECT_TRUE(arrays.insert(p).second);
        // Row 0 is a reserved row: its name offset 0 lands on the '^' marker that opens the pool,
        // not on a name.
        EXPECT_EQ(d.enum_table[0].value, 0);
        EXPECT_EQ(d.enum_table[0].name_off, 0u);
        EXPECT_EQ(d.path_pool[0], '^');
        EXPECT_EQ(d.enum_pool[0], '^');
        // An entry numbered 0 ends the table, so a nonzero first entry means the unit has content,
        // and the placeholder checks below are skipped.
        if (d.entries[0].entry_num != 0) {
            ++populated;
            if (d.comp_num > 254) ++populated_high;
            continue;
        }
        const cmd_foreign_ref &r = d.foreign_index[0];
        EXPECT_TRUE(r.seq == 0 && r.attr == 0 && r.cid == 0 && r.at_entry == 0);
        EXPECT_TRUE(d.info_table[0].cid == 0 && d.info_table[0].first_seq == 0);
        // Only empty units get here. A path pool other than "^/dummy" must be exactly "^", so a
        // third style of placeholder fails.
        if (std::strcmp(d.path_pool, "^/dummy") == 0) {
            ++empty_dummy;
            EXPECT_STREQ(d.enum_pool, "^dummy");
        } else {
            ++empty_bare;
            EXPECT_STREQ(d.path_pool, "^");
            EXPECT_STREQ(d.enum_pool, "^");
        }
    }
    dlclose(self);
    // Each kind must occur at least once, otherwise the checks in its branch would pass without
    // having run.
    EXPECT_GT(absent, 0);
    EXPECT_GT(empty_dummy, 0);
    EXPECT_GT(empty_bare, 0);
    EXPECT_GE(populated, 12);
    EXPECT_GT(populated_high, 0);
}

TEST(Registry, EmptyAndAbsentUnitsHaveNothingToList) {
    cmdpaths_test::StdoutCapture out;
    cmd_path_show(number_of("aaa_agent"), 0);
    cmd_path_show(number_of("acl_daemon"), 0);
    const std::string text = out.text();
    EXPECT_NE(text.find("no table"), std::string::npos);
    // Both calls print the same text with no newline after it, so the two outputs run together.
    EXPECT_TRUE(text.ends_with("no tableno table"));
}

} // namespace
} // namespace catalogue_test
