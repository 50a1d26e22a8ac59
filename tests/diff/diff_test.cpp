// SPDX-License-Identifier: Apache-2.0
// Tests of `cmdpaths diff`: the built tool run over the fixture variants
// (each the base catalogue with one edit, see CMakeLists.txt), the
// bundled library, and operands it must refuse.
#include "run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using cmdpaths_test::Outcome;

// Runs the built tool on pairs of fixture libraries and holds its exit status, standard output and
// standard error to literal expected texts. A test names two variants, diff() turns the names into
// library paths, cmdpaths() runs the tool on them, and change_lines() cuts a report down to its
// change lines. Tests that need a path outside the variants, or a malformed command line, skip
// diff() and pass their arguments directly. The statuses expected here are 0 when nothing breaks,
// 1 for a breaking change and 2 for an error. The tests share no state, so their order does not
// matter.
std::vector<std::string> tool_argv(const std::vector<std::string> &args)
{
    // The program path has to come first, as argv[0]; {"diff", a, b} becomes {tool, "diff", a, b}.
    std::vector<std::string> argv{CMDPATHS_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// Runs cmdpaths with `args` (standard output in `stdout_to` when given).
Outcome cmdpaths(const std::vector<std::string> &args, const std::string &stdout_to = "")
{
    return cmdpaths_test::run_program(tool_argv(args), stdout_to);
}

// Maps a variant's name to its library, so "base" gives VARIANTS_DIR/base/libcmdpaths.so. Nothing
// here checks that the file exists: a misspelt name surfaces as the tool's own "No such file or
// directory" refusal.
std::string variant(const std::string &name) { return std::string(VARIANTS_DIR) + "/" + name + "/libcmdpaths.so"; }

// Takes variant names, not paths; a library elsewhere, such as the bundled one, must go through
// cmdpaths(). The order matters, since `before` is OLD and `after` is NEW. Whatever is in `more`
// lands behind both operands, so "--json" is tested as a trailing option.
Outcome diff(const std::string &before, const std::string &after, std::vector<std::string> more = {})
{
    std::vector<std::string> args{"diff", variant(before), variant(after)};
    args.insert(args.end(), more.begin(), more.end());
    return cmdpaths(args);
}

// The change lines of a report: those between its section header and "summary".
std::vector<std::string> change_lines(const std::string &out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    // The loop has to stop at "summary" because the totals below it are indented by two spaces as
    // well and would pass for changes. Section headers are not indented and drop out, so breaking
    // and compatible lines come back as one list in report order, without a mark of where one
    // section ends.
    for (std::string line; std::getline(in, line) && line != "summary";)
        if (line.starts_with("  "))
            lines.push_back(line);
    return lines;
}

// Each variant is NEW against the same base, so the lines listed are the full effect of one edit.
// An edit often shows twice: in cli_path the entry 0x02030002 gets a new path, and the record of
// its command, headed by 0x11030001, changes in slot [1] too. A case therefore lists these
// secondary lines along with the direct one.
TEST(Diff, EveryKindOfChangeAloneAgainstTheBase)
{
    struct Case {
        const char *variant;
        // Decides both the expected status, 1 or 0, and which section header must open the report.
        // One breaking line is enough to make it true, even when compatible lines follow, as in
        // attribute_inserted.
        bool breaking;
        // Compared as whole lines, padding included. Columns are as wide as the report's longest
        // value needs: "record-changed" is followed by two spaces in cli_path but by three in
        // attribute_moved, where the longer "attribute-moved" stands in the same column. Adding a
        // line to a case can thus shift the spaces in its other lines.
        std::vector<std::string> lines;
    };
    // The breaking lines first, then the compatible ones. The record lines
    // tell what cmd_sr_add_attr builds: per attribute (cid "-"), the record's
    // head and the attribute's slot; per command, what its record holds.
    const Case cases[] = {
        {"component_removed", true,
         {"  spare_agent 4  -  -           component-removed  spare_agent -> (none)"}},
        {"component_renumbered", true,
         {"  idle_agent 1   -  -           component-renumbered  1 -> 4",
          "  spare_agent 4  -  -           component-renumbered  4 -> 1"}},
        {"unit_renumbered", true,
         {"  port_mgr 3     -  -           component-renumbered  3 -> 4",
          "  spare_agent 4  -  -           component-renumbered  4 -> 3"}},
        {"component_renamed", true,
         {"  idle_agent 1  -  -           component-renamed  idle_agent -> idle_service"}},
        {"attribute_removed", true,
         {"  port_mgr 3  cid 8  0x30030007  attribute-removed  /@/show/port/brief/__readonly__/TABLE_port/rate -> (none)"}},
        {"attribute_moved", true,
         {"  port_mgr 3  cid 6  0x30030005  record-changed   2 slots; [1] /@/show/port/status/__readonly__/TABLE_port/name -> 1 slot; [1] (none)",
          "  port_mgr 3  cid 6  0x30030006  attribute-moved  cid 6, entry 6 -> cid 8, entry 6",
          "  port_mgr 3  -      0x30030006  record-changed   head 0x30030005, slot 1 -> head 0x30030006, slot 0",
          "  port_mgr 3  cid 6  0x30030005  record-changed   head 0x30030005; [0] /@/show/port/status/__readonly__/TABLE_port/state; [1] /@/show/port/status/__readonly__/TABLE_port/name -> head 0x30030006; [0] /@/show/port/brief/__readonly__/TABLE_port/name; [1] /@/show/port/brief/__readonly__/TABLE_port/rate"}},
        {"cli_path", true,
         {"  port_mgr 3  cid 2  0x11030001  record-changed  [1] /configure/interface@/port/duplex/mode marked -> [1] /configure/interface@/port/duplex/setting marked",
          "  port_mgr 3  cid 2  0x02030002  cli-path        /configure/interface@/port/duplex/mode -> /configure/interface@/port/duplex/setting"}},
        {"yes_path", true,
         {"  port_mgr 3  cid 2  0x11030001  yes-path  /configure/interface/__XML__MODE_if/port/speed/value -> /configure/interface/__XML__MODE_if/port/speed/__XML__PARAM_value"}},
        {"no_path", true,
         {"  port_mgr 3  cid 2  0x11030001  no-path  /configure/interface/__XML__MODE_if/no/port/speed/value -> (none)"}},
        {"readonly_path", true,
         {"  port_mgr 3  cid 8  0x30030007  readonly-path  (none) -> /__readonly__/TABLE_port/ROW_port/rate"}},
        {"key_flag", true,
         {"  port_mgr 3  cid 2  0x11030001  key-flag        1 -> 0",
          "  port_mgr 3  cid 2  0x11030001  record-changed  1 key; last key [0] -> 0 keys; no last key"}},
        {"mark_flag", true,
         {"  port_mgr 3  cid 2  0x11030001  mark-flag       1 -> 0",
          "  port_mgr 3  cid 2  0x11030001  record-changed  [0] /configure/interface@/port/speed/value marked -> [0] /configure/interface@/port/speed/value"}},
        {"mode_flag", true,
         {"  port_mgr 3  cid 4  0x01030003  mode-flag       1 -> 0",
          "  port_mgr 3  cid 4  0x01030003  record-changed  mode 1 -> mode 0"}},
        {"type_code", true,
         {"  port_mgr 3  cid 2  0x11030001  type-code       0x11 -> 0x14",
          "  port_mgr 3  -      0x11030001  record-changed  head 0x11030001, slot 0 -> head 0x14030001, slot 0",
          "  port_mgr 3  cid 2  0x11030001  record-changed  head 0x11030001 -> head 0x14030001",
          "  port_mgr 3  -      0x02030002  record-changed  head 0x11030001, slot 1 -> head 0x14030001, slot 1"}},
        {"enum_value_removed", true,
         {"  port_mgr 3  cid 2  0x02030002  enum-value-removed  2 full -> (none)"}},
        {"enum_value_renamed", true,
         {"  port_mgr 3  cid 2  0x02030002  enum-value-renamed  1 half -> 1 half-duplex"}},
        {"index_block", true,
         {"  port_mgr 3  cid 4  -           index-block  0x30038004@1 -7@2 -> 0x30038004@1 -8@2"}},
        {"info_blocks", true,
         {"  port_mgr 3  cid 10  -           info-blocks  1 block -> 0 blocks"}},
        {"info_table_removed", true,
         {"  spare_agent 4  -  -           info-table-removed  spare_agent_command_info_table -> (none)"}},
        {"component_added", false,
         {"  new_agent 5  -  -           component-added  (none) -> new_agent"}},
        {"command_added", false,
         {"  port_mgr 3  cid 12  0x01030008  command-added  (none) -> /@/clear/port/counters"}},
        {"attribute_added", false,
         {"  port_mgr 3  cid 8  0x30030006  record-slots-added  2 slots; [2] (none) -> 3 slots; [2] /@/show/port/brief/__readonly__/TABLE_port/mtu",
          "  port_mgr 3  cid 8  0x30030008  attribute-added     (none) -> /@/show/port/brief/__readonly__/TABLE_port/mtu"}},
        {"enum_value_added", false,
         {"  port_mgr 3  cid 2  0x02030002  enum-value-added  (none) -> 3 other"}},
        {"info_blocks_added", false,
         {"  port_mgr 3  cid 12  -           info-blocks-added  0 blocks -> 1 block"}},
        {"info_table_added", false,
         {"  gone_daemon 2  -  -           info-table-added  (none) -> gone_daemon_command_info_table"}},
        {"shadowed", true,
         {"  port_mgr 3  cid 7  0x30030007  lookup-moved    cid 8, entry 8 -> cid 7, entry 7",
          "  port_mgr 3  cid *  0x30030007  lookup-moved    cid 8, entry 8 -> cid 7, entry 7",
          "  port_mgr 3  -      0x30030007  record-changed  head 0x30030006, slot 1 -> head 0x30030007, slot 0",
          "  port_mgr 3  cid 8  0x30030006  record-changed  head 0x30030006; 2 slots; [0] /@/show/port/brief/__readonly__/TABLE_port/name; [1] /@/show/port/brief/__readonly__/TABLE_port/rate -> head 0x30030007; 1 slot; [0] /@/show/port/extra/__readonly__/TABLE_port/rate; [1] (none)"}},
        {"commands_swapped", true,
         {"  port_mgr 3  cid *  0x30030006  lookup-moved    cid 6, entry 6 -> cid 8, entry 5",
          "  port_mgr 3  -      0x30030006  record-changed  head 0x30030005, slot 1 -> head 0x30030006, slot 0",
          "  port_mgr 3  cid 6  0x30030005  record-changed  head 0x30030005; [0] /@/show/port/status/__readonly__/TABLE_port/state; [1] /@/show/port/status/__readonly__/TABLE_port/name -> head 0x30030006; [0] /@/show/port/brief/__readonly__/TABLE_port/name; [1] /@/show/port/brief/__readonly__/TABLE_port/rate"}},
        {"command_split", true,
         {"  port_mgr 3  cid 2  0x11030001  record-changed  2 slots; [1] /configure/interface@/port/duplex/mode marked -> 1 slot; [1] (none)",
          "  port_mgr 3  cid 2  0x02030002  head-flag       0 -> 1",
          "  port_mgr 3  -      0x02030002  record-changed  head 0x11030001, slot 1 -> head 0x02030002, slot 0",
          "  port_mgr 3  cid 2  0x11030001  record-changed  head 0x11030001; 2 slots; 1 key; last key [0]; [0] /configure/interface@/port/speed/value marked; [1] /configure/interface@/port/duplex/mode marked -> head 0x02030002; 1 slot; 0 keys; no last key; [0] /configure/interface@/port/duplex/mode marked; [1] (none)"}},
        {"entries_swapped", true,
         {"  port_mgr 3  cid 8  0x30030006  head-flag       1 -> 0",
          "  port_mgr 3  cid 8  0x30030007  head-flag       0 -> 1",
          "  port_mgr 3  -      0x30030007  record-changed  head 0x30030006, slot 1 -> head 0x30030007, slot 0",
          "  port_mgr 3  cid 8  0x30030006  record-changed  head 0x30030006; [0] /@/show/port/brief/__readonly__/TABLE_port/name; [1] /@/show/port/brief/__readonly__/TABLE_port/rate -> head 0x30030007; [0] /@/show/port/brief/__readonly__/TABLE_port/rate; [1] /@/show/port/brief/__readonly__/TABLE_port/name"}},
        {"command_moved", true,
         {"  port_mgr 3  cid 8  0x30030006  attribute-moved  cid 8, entry 7 -> cid 6, entry 6",
          "  port_mgr 3  cid 9  0x30030006  lookup-moved     cid 6, entry 6 -> cid 9, entry 7",
          "  port_mgr 3  cid 8  0x30030007  attribute-moved  cid 8, entry 8 -> cid 9, entry 8",
          "  port_mgr 3  cid 9  0x30030007  lookup-moved     cid 8, entry 8 -> cid 9, entry 8"}},
        {"attribute_inserted", true,
         {"  port_mgr 3  cid 6  0x30030005  record-changed   2 slots; [1] /@/show/port/status/__readonly__/TABLE_port/name; [2] (none) -> 3 slots; [1] /@/show/port/status/__readonly__/TABLE_port/mtu; [2] /@/show/port/status/__readonly__/TABLE_port/name",
          "  port_mgr 3  -      0x30030006  record-changed   head 0x30030005, slot 1 -> head 0x30030005, slot 2",
          "  port_mgr 3  cid 6  0x30030008  attribute-added  (none) -> /@/show/port/status/__readonly__/TABLE_port/mtu"}},
        {"placeholder_renamed", true,
         {"  zero 0  -  -           placeholder-renamed  zero -> nil"}},
    };
    // The checks are EXPECT and carry the variant's name, so one failing case does not hide the
    // ones after it.
    for (const Case &c : cases) {
        Outcome r = diff("base", c.variant);
        EXPECT_EQ(r.status, c.breaking ? 1 : 0) << c.variant;
        EXPECT_EQ(r.err, "") << c.variant;
        // Breaking changes come first when there are any, so the opening header alone tells the
        // two kinds of report apart; a report with compatible changes only starts directly with
        // their header.
        EXPECT_TRUE(r.out.starts_with(c.breaking ? "breaking changes\n" : "compatible changes\n")) << c.variant;
        EXPECT_EQ(change_lines(r.out), c.lines) << c.variant;
        // Counts the breaking lines by their "\n  " starts ahead of the compatible section, or
        // ahead of the summary when find() gives npos for that section. With one line in each
        // section, the first match is the newline ending the "breaking changes" header, at 16, and
        // counts; the next one ends the "compatible changes" header, 18 characters past
        // `compatible`, and stops the loop. A report with compatible changes only has `compatible`
        // at 0, so the count stays 0. The ++at steps past the newline just found, which would
        // otherwise match forever.
        std::size_t compatible = r.out.find("compatible changes\n"), breaking = 0;
        for (std::size_t at = 0; (at = r.out.find("\n  ", at)) < std::min(compatible, r.out.find("summary"));)
            ++at, ++breaking;
        // The breaking share is counted in the report and the rest follows from the expected
        // number of lines, so the tool's total has to agree with its own sections as well as with
        // the table.
        std::string total = std::to_string(breaking) + " breaking, " +
                            std::to_string(c.lines.size() - breaking) + " compatible\n";
        // ends_with also requires the total to be the last line, with nothing printed after it.
        EXPECT_TRUE(r.out.ends_with(total)) << c.variant << ":\n" << r.out;
    }
}

TEST(Diff, UnchangedPairsExitZero)
{
    // With nothing to report, "no changes" replaces the section headers and the summary holds the
    // total line alone, without a line per component.
    const std::string none = "no changes\nsummary\n  total  0 breaking, 0 compatible\n";
    // Two builds of the same tables, one with an edited comment.
    Outcome r = diff("base", "copy");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, none);
    EXPECT_EQ(r.err, "");
    // BUNDLED_LIBRARY is passed as it is, since variant() would treat it as a name under
    // VARIANTS_DIR. Both operands are the same file here, unlike the two separate libraries above.
    r = cmdpaths({"diff", BUNDLED_LIBRARY, BUNDLED_LIBRARY});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, none);
    EXPECT_EQ(r.err, "");
}

TEST(Diff, BreakingAndCompatibleApartWithTheirSummary)
{
    // Neither operand is the base, so the pair differs by two edits: going from yes_path undoes
    // its path change, which breaks, and command_added brings a new command, which does not. The
    // path therefore reads in the opposite direction to the yes_path case of the table above.
    Outcome r = diff("yes_path", "command_added");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    // The whole text is compared because change_lines() would drop the headers and the summary. It
    // also fixes the alignment across sections: "cid 2" is padded to the width of "cid 12"
    // although that stands in the other section, and "total" to the width of "port_mgr 3".
    EXPECT_EQ(r.out, "breaking changes\n"
                     "  port_mgr 3  cid 2   0x11030001  yes-path       "
                     "/configure/interface/__XML__MODE_if/port/speed/__XML__PARAM_value -> "
                     "/configure/interface/__XML__MODE_if/port/speed/value\n"
                     "compatible changes\n"
                     "  port_mgr 3  cid 12  0x01030008  command-added  (none) -> /@/clear/port/counters\n"
                     "summary\n"
                     "  port_mgr 3  1 breaking, 1 compatible\n"
                     "  total       1 breaking, 1 compatible\n");

    // Attribute ids as the other subcommands write them; "other_cids" in
    // place of "cid" for the answer to every command id without an entry.
    r = diff("base", "commands_swapped", {"--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    // The three objects show how the text form's cid column maps to JSON: "cid *" becomes
    // "other_cids":true, "-" leaves the key out, and "cid 6" becomes "cid":6. An empty section is
    // still written, as []. The operands' paths are pasted in unescaped, so the comparison relies
    // on VARIANTS_DIR holding no character that JSON has to escape, such as a quote or a
    // backslash.
    EXPECT_EQ(r.out, "{\"old\":\"" + variant("base") + "\",\"new\":\"" + variant("commands_swapped") +
                         "\",\"breaking\":[{\"component\":\"port_mgr\",\"number\":3,\"other_cids\":true,"
                         "\"attr\":\"0x30030006\",\"kind\":\"lookup-moved\",\"old\":\"cid 6, entry 6\","
                         "\"new\":\"cid 8, entry 5\"},"
                         "{\"component\":\"port_mgr\",\"number\":3,\"attr\":\"0x30030006\",\"kind\":\"record-changed\","
                         "\"old\":\"head 0x30030005, slot 1\",\"new\":\"head 0x30030006, slot 0\"},"
                         "{\"component\":\"port_mgr\",\"number\":3,\"cid\":6,\"attr\":\"0x30030005\","
                         "\"kind\":\"record-changed\",\"old\":\"head 0x30030005; "
                         "[0] /@/show/port/status/__readonly__/TABLE_port/state; "
                         "[1] /@/show/port/status/__readonly__/TABLE_port/name\","
                         "\"new\":\"head 0x30030006; [0] /@/show/port/brief/__readonly__/TABLE_port/name; "
                         "[1] /@/show/port/brief/__readonly__/TABLE_port/rate\"}],"
                         "\"compatible\":[],"
                         "\"summary\":[{\"component\":\"port_mgr\",\"number\":3,\"breaking\":3,\"compatible\":0}],"
                         "\"total\":{\"breaking\":3,\"compatible\":0}}\n");
}

// A value that holds " -> " is quoted, so that a line splits in one way only.
TEST(Diff, ValuesWithAnArrowAreQuoted)
{
    Outcome r = diff("base", "arrow_in_path");
    EXPECT_EQ(r.status, 1);
    // Quoting is decided per value: OLD's path has no arrow and stays bare, while NEW's is quoted.
    // The new path contains quotes of its own, around a -> b, and these are written as \" inside
    // the outer pair. In the record line the quotes enclose the slot number "[1]" too, as it is
    // part of the value.
    EXPECT_EQ(change_lines(r.out),
              (std::vector<std::string>{
                  "  port_mgr 3  cid 8  0x30030007  cli-path        /@/show/port/brief/__readonly__/TABLE_port/rate -> "
                  "\"/@/show/port/brief/__readonly__/TABLE_port/\\\"a -> b\\\"\"",
                  "  port_mgr 3  cid 8  0x30030006  record-changed  [1] /@/show/port/brief/__readonly__/TABLE_port/rate -> "
                  "\"[1] /@/show/port/brief/__readonly__/TABLE_port/\\\"a -> b\\\"\""}));
}

// An output that cannot be written is an error, not a breaking change.
TEST(Diff, UnwritableOutputExitsTwo)
{
    // On Linux /dev/full opens normally and fails on writing, so the error appears only once the
    // report is being put out. This pair has a breaking change and would exit with 1 on a working
    // output, which makes the 2 below proof that the write error wins.
    Outcome r = cmdpaths({"diff", variant("base"), variant("cli_path")}, "/dev/full");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "cmdpaths diff: cannot write the output\n");
}

// Swapping the operands turns an addition into a removal.
TEST(Diff, DirectionMatters)
{
    // The table above has the same pair the other way round, where "enum-value-added  (none) -> 3
    // other" is compatible and exits with 0. Reversed, a value that OLD had is gone, so the kind,
    // the two sides and the status all change.
    Outcome r = diff("enum_value_added", "base");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(change_lines(r.out),
              std::vector<std::string>{"  port_mgr 3  cid 2  0x02030002  enum-value-removed  3 other -> (none)"});
}

TEST(Diff, RefusedOperandsExitTwo)
{
    // An existing regular file, so it gets past the "No such file" and "not a file" refusals and
    // reaches the one about ELF.
    const std::string yaml = std::string(VARIANTS_DIR) + "/base/definitions/registry.yaml";
    const std::string not_catalogue = NOT_A_CATALOGUE;
    struct Case {
        // Starts at the subcommand; tool_argv() puts the program path in front.
        std::vector<std::string> args;
        std::string err; // the whole line, or its start when it ends in "..."
    };
    // The cases go from the command line, through the path, to what the file holds, and each
    // message about a file says whether OLD or NEW is at fault. VARIANTS_DIR and BROKEN_LIBRARY
    // are joined to neighbouring literals without a +, so both must stay string literal macros.
    const Case cases[] = {
        {{"diff", variant("base")}, "cmdpaths diff: missing NEW\n"},
        {{"diff", variant("base"), variant("base"), "x"}, "cmdpaths diff: unexpected argument 'x'\n"},
        {{"diff", variant("base"), variant("base"), "--jsn"}, "cmdpaths diff: unknown option '--jsn'; did you mean '--json'?\n"},
        {{"diff", "/nonexistent.so", variant("base")},
         "cmdpaths diff: OLD '/nonexistent.so': No such file or directory\n"},
        {{"diff", variant("base"), VARIANTS_DIR}, "cmdpaths diff: NEW '" VARIANTS_DIR "': not a file\n"},
        {{"diff", variant("base"), yaml}, "cmdpaths diff: NEW '" + yaml + "': not an ELF file\n"},
        {{"diff", not_catalogue, variant("base")},
         "cmdpaths diff: OLD '" + not_catalogue +
             "': the library exports no comp_info_table_def: not a libcmdpaths library\n"},
        {{"diff", variant("base"), BROKEN_LIBRARY},
         // The tool tests' broken fixture; the checker's findings are its own.
         "cmdpaths diff: NEW '" BROKEN_LIBRARY "': the tables break ..."},
    };
    for (const Case &c : cases) {
        // Kept in a variable because the run and the check of its outcome must be given the same
        // command line.
        const std::vector<std::string> argv = tool_argv(c.args);
        EXPECT_TRUE(cmdpaths_test::refused(argv, cmdpaths_test::run_program(argv), c.err));
    }
}

} // namespace
