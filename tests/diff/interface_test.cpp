// SPDX-License-Identifier: Apache-2.0
// The diff's list of the interface (tools/cmdpaths/interface.h) covers
// every export of the public header and of the export map: a new export
// that the gate does not ask fails here.
#include "interface.h"
#include "interface_exports.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The names of the header and the map that the list does not hold; the
// map's pattern of the units' command info tables is the list's
// "<unit>_command_info_table".
std::set<std::string> uncovered(const std::string &header, const std::string &map)
{
    std::set<std::string> listed;
    for (const cmdpaths_tool::Export &e : cmdpaths_tool::exported_interface())
        listed.insert(e.name);
    std::set<std::string> missing;
    for (const std::string &name : cmdpaths_test::header_exports(header))
        if (!listed.contains(name))
            missing.insert(name);
    for (const std::string &name : cmdpaths_test::map_exports(map))
        if (!listed.contains(name == "*_command_info_table" ? "<unit>_command_info_table" : name))
            missing.insert(name);
    return missing;
}

TEST(DiffInterface, TheListCoversEveryExport)
{
    const std::string header = cmdpaths_test::file_text(PUBLIC_HEADER), map = cmdpaths_test::file_text(EXPORT_MAP);
    ASSERT_FALSE(header.empty());
    ASSERT_FALSE(map.empty());
    EXPECT_EQ(uncovered(header, map), std::set<std::string>{});
    // Every name listed is one the header or the map exports: the list
    // holds no export that is gone.
    std::set<std::string> exported = cmdpaths_test::header_exports(header);
    exported.insert("<unit>_command_info_table");
    for (const cmdpaths_tool::Export &e : cmdpaths_tool::exported_interface())
        EXPECT_TRUE(exported.contains(e.name)) << e.name;
}

// The check itself, fed what it must catch: an export added to the header
// (declared over two lines) and one added to the map.
TEST(DiffInterface, AnExportNotListedIsFound)
{
    std::string header = cmdpaths_test::file_text(PUBLIC_HEADER), map = cmdpaths_test::file_text(EXPORT_MAP);
    const std::size_t end = header.rfind("#ifdef __cplusplus");
    ASSERT_NE(end, std::string::npos);
    header.insert(end, "CMD_PATHS_API int32_t cmdpaths_new_hook(void (*hook)(const char *line),\n"
                       "                                       int32_t flags);\n"
                       "CMD_PATHS_DATA extern const int32_t cmdpaths_new_table[];\n");
    const std::size_t local = map.find("  local:");
    ASSERT_NE(local, std::string::npos);
    map.insert(local, "    cmdpaths_map_only;\n");
    EXPECT_EQ(uncovered(header, map),
              (std::set<std::string>{"cmdpaths_map_only", "cmdpaths_new_hook", "cmdpaths_new_table"}));
}

} // namespace
