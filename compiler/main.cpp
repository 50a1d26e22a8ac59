// SPDX-License-Identifier: Apache-2.0
// cmdpaths-gen: the catalogue compiler. Reads the command definitions of a
// catalogue folder (registry.yaml and one <unit>.yaml per unit) and writes
// the C++ sources of the catalogue's constant tables.
//
//   cmdpaths-gen [--fatal-warnings] [--max-errors=N] [--color=WHEN] CATALOGUE_DIR OUT_DIR
//   cmdpaths-gen [--color=WHEN] --list-outputs CATALOGUE_DIR
//   cmdpaths-gen --version
//
// Exit status: 0 done, 1 the definitions have errors (or warnings under
// --fatal-warnings) or the output cannot be written, or memory ran out, 2 bad
// arguments; stopped by SIGINT, SIGTERM or SIGHUP, it ends by that signal.
#include "diagnostics.h"
#include "emit.h"
#include "lookup_index.h"
#include "output.h"
#include "path_index.h"
#include "piece_lengths.h"
#include "reader.h"
#include "render.h"
#include "suggest.h"
#include "tables.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <charconv>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;
using namespace cmdpaths_gen;

namespace {

constexpr const char *usage = "usage: cmdpaths-gen [--fatal-warnings] [--max-errors=N] [--color=WHEN] CATALOGUE_DIR "
                              "OUT_DIR\n"
                              "       cmdpaths-gen [--color=WHEN] --list-outputs CATALOGUE_DIR\n"
                              "       cmdpaths-gen --version\n";

constexpr const char *help =
    "\n"
    "Reads the command definitions of CATALOGUE_DIR (registry.yaml and one <unit>.yaml\n"
    "per unit) and writes the C++ sources of their tables into OUT_DIR.\n"
    "\n"
    "  --fatal-warnings  fail on warnings too; a failed run writes nothing\n"
    "  --max-errors=N    show at most N errors and N warnings (default 50; 0: all)\n"
    "  --list-outputs    print the names of the files a run writes, one a line\n"
    "  --color[=WHEN]    colour the messages: auto (the default: when standard error\n"
    "                    is a terminal, NO_COLOR is unset or empty and TERM is not\n"
    "                    dumb), always (also --color alone) or never\n"
    "  -h, --help        print this help\n"
    "  --version         print the version\n"
    "\n"
    "Messages name file:line:column, then show the line with a caret under the\n"
    "column. Exit status: 0 written, 1 errors (or warnings under --fatal-warnings)\n"
    "or the output cannot be written, 2 bad arguments.\n";

int bad_arguments(const std::string &what)
{
    std::fprintf(stderr, "cmdpaths-gen: %s\n%s", what.c_str(), usage);
    return 2;
}

// "unknown option '-x'", and the option that it is a slip of.
std::string unknown_option(std::string_view arg)
{
    std::string_view name = arg;
    name.remove_prefix(std::min(name.find_first_not_of('-'), name.size()));
    name = name.substr(0, name.find('='));
    return "unknown option '" + std::string(arg) + "'" +
           cmdpaths::suggest::did_you_mean(
               name, {"fatal-warnings", "max-errors", "list-outputs", "color", "help", "version"}, "--");
}

// Gives "1 error", but "0 errors" and "2 errors".
std::string count(std::size_t n, const char *word)
{
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// Ends a run that a signal stopped: what is staged goes, and the signal
// ends the process as it would have without the handler.
[[noreturn]] void stopped(Staging &out, const char *when)
{
    const int signo = stop_requested();
    out.discard();
    std::fprintf(stderr, "cmdpaths-gen: stopped by %s%s\n", strsignal(signo), when);
    ::signal(signo, SIG_DFL);
    ::raise(signo);
    std::_Exit(128 + signo);
}

// Why the definitions folder `dir` cannot be read, for the message.
std::string not_a_folder(const fs::path &dir)
{
    std::error_code ec;
    const auto link = fs::symlink_status(dir, ec);
    if (!fs::exists(link))
        return "does not exist";
    const auto target = fs::status(dir, ec);
    if (fs::is_symlink(link) && target.type() == fs::file_type::not_found)
        return "is a symbolic link to nothing; make the folder it names, or name another";
    if (ec)
        return "cannot be opened: " + ec.message() +
               (ec == std::errc::too_many_symbolic_link_levels ? " (a loop of symbolic links); make the link "
                                                                 "name a folder"
                                                               : "");
    return "is a file, not a folder";
}

// Prints the messages file by file, in the order the files were read, and
// by place within a file; then how many more the limit held back.
void print(const Diagnostics &diags, bool colour)
{
    std::vector<const Diagnostic *> sorted;
    std::map<std::string, std::size_t> file_order;
    for (const auto &d : diags.all()) {
        file_order.emplace(d.where.file, file_order.size());
        sorted.push_back(&d);
    }
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Diagnostic *a, const Diagnostic *b) {
        return std::tuple(file_order[a->where.file], a->where.line, a->where.column) <
               std::tuple(file_order[b->where.file], b->where.line, b->where.column);
    });
    Renderer renderer(diags.sources(), colour);
    for (const auto *d : sorted)
        std::fputs(renderer.render(*d).c_str(), stderr);
    const std::size_t errors = diags.errors() - diags.errors_kept(),
                      warnings = diags.warnings() - diags.warnings_kept();
    if (errors || warnings)
        std::fprintf(stderr, "cmdpaths-gen: %s%s%s more not shown (--max-errors=%zu)\n",
                     errors ? count(errors, "error").c_str() : "", errors && warnings ? " and " : "",
                     warnings ? count(warnings, "warning").c_str() : "", diags.limit());
}

// The files that the registry's components make, registry.cpp first.
std::vector<std::string> output_names(const Registry &registry)
{
    // These names are both what --list-outputs prints and what Staging is given, so they have to
    // match the names that main passes to stage. Absent components make no file; empty ones do.
    std::vector<std::string> names = {"registry.cpp"};
    for (const auto &c : registry.components)
        if (c.kind != Kind::absent)
            names.push_back(c.name + ".cpp");
    names.push_back(lookup_index_file);
    return names;
}

int run(int argc, char **argv)
{
    bool fatal_warnings = false, list_outputs = false;
    std::size_t max_errors = 50;
    ColourMode colour_choice = ColourMode::auto_;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--fatal-warnings")
            fatal_warnings = true;
        else if (arg == "--list-outputs")
            list_outputs = true;
        else if (arg == "--max-errors" || arg.starts_with("--max-errors=")) {
            std::string_view value = arg.substr(std::min(arg.size(), std::size_t{13}));
            if (arg == "--max-errors") {
                if (i + 1 == argc)
                    return bad_arguments("--max-errors takes a number");
                value = argv[++i];
            }
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), max_errors);
            if (ec != std::errc() || end != value.data() + value.size() || value.empty())
                return bad_arguments("--max-errors takes a number of messages, 0 for all; found '" +
                                     std::string(value) + "'");
        }
        else if (arg == "--color" || arg.starts_with("--color=")) {
            const auto mode = arg == "--color" ? ColourMode::always : colour_mode(arg.substr(8));
            if (!mode)
                return bad_arguments("--color takes never, always or auto; found '" +
                                     std::string(arg.substr(8)) + "'");
            colour_choice = *mode;
        } else if (arg == "--help" || arg == "-h")
            return std::fputs(usage, stdout) < 0 || std::fputs(help, stdout) < 0 || std::fflush(stdout) != 0;
        else if (arg == "--version" && argc > 2) {
            // As cmdpaths --version x: one line, no usage.
            std::fprintf(stderr, "cmdpaths-gen: unexpected argument '%s' with --version; try 'cmdpaths-gen --help'\n",
                         argv[i == 1 ? 2 : 1]);
            return 2;
        } else if (arg == "--version")
            return std::puts("cmdpaths-gen " CMDPATHS_VERSION) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
        else if (arg.size() > 1 && arg[0] == '-')
            return bad_arguments(unknown_option(arg));
        else
            operands.emplace_back(arg);
    }
    if (list_outputs && fatal_warnings)
        return bad_arguments("--list-outputs takes no --fatal-warnings");
    const std::size_t wanted = list_outputs ? 1 : 2;
    if (operands.size() != wanted)
        return bad_arguments("expected " + std::string(list_outputs ? "CATALOGUE_DIR" : "CATALOGUE_DIR and OUT_DIR") +
                             ", got " + count(operands.size(), "operand"));
    const fs::path dir = operands[0];
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        return bad_arguments("CATALOGUE_DIR '" + operands[0] + "' " + not_a_folder(dir));

    const bool colour = use_colour(colour_choice, STDERR_FILENO);
    Diagnostics diags(max_errors);
    if (!list_outputs)
        catch_stop_signals();
    const Registry registry = read_registry(dir, diags);
    if (list_outputs) {
        print(diags, colour);
        if (diags.errors())
            return 1;
        for (const auto &name : output_names(registry))
            std::printf("%s\n", name.c_str());
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    // Each unit is read, built, emitted and staged before the next is read,
    // so that memory holds one unit at a time; staging stops at the first
    // error, and nothing staged is put in place unless the whole run succeeds.
    // The registry, which every build links, closes the set: it is staged
    // and renamed last.
    Staging out(operands[1], output_names(registry), "registry.cpp");
    std::vector<UnitIndex> indexes; // small: the lookup index is written last
    std::vector<UnitPaths> paths;
    std::vector<UnitPieces> pieces;
    std::string write_error;
    const auto stage = [&](const std::string &name, const std::string &content) {
        if (stop_requested())
            stopped(out, "; nothing written");
        if (diags.errors() == 0 && write_error.empty() && !out.stage(name, content, write_error))
            out.discard();
    };
    for (const auto &c : registry.components) {
        if (c.kind == Kind::empty || c.kind == Kind::empty_bare) {
            stage(c.name + ".cpp", emit_unit(empty_tables(c)));
        } else if (c.kind == Kind::unit) {
            const auto messages = diags.all().size();
            if (auto unit = read_unit(dir, c, diags); unit && unit->clean) {
                const UnitTables tables = build_tables(*unit, diags);
                if (diags.errors() == 0) {
                    stage(c.name + ".cpp", emit_unit(tables));
                    indexes.push_back(unit_index(tables));
                    paths.push_back(unit_paths(tables));
                    pieces.push_back(unit_pieces(tables));
                }
            }
            if (diags.all().size() == messages) // no message shows a line of it
                diags.sources().forget((dir / (c.name + ".yaml")).string());
        }
        if (stop_requested())
            stopped(out, "; nothing written");
    }
    print(diags, colour);
    const bool failed = diags.errors() || (fatal_warnings && diags.warnings());
    if (failed) {
        out.discard();
        std::fprintf(stderr, "cmdpaths-gen: %s, %s%s; nothing written\n", count(diags.errors(), "error").c_str(),
                     count(diags.warnings(), "warning").c_str(),
                     diags.errors() ? "" : " (--fatal-warnings)");
        return 1;
    }
    if (stop_requested())
        stopped(out, "; nothing written");
    stage(lookup_index_file, emit_lookup_index(registry, indexes) + emit_path_index(registry, std::move(paths)) +
                                 emit_piece_lengths(registry, std::move(pieces)));
    if (write_error.empty() && !out.stage_closing(emit_registry(registry), write_error))
        out.discard();
    if (stop_requested())
        stopped(out, "; nothing written");
    if (!write_error.empty() || !out.commit(write_error)) {
        std::fprintf(stderr, "cmdpaths-gen: %s\n", write_error.c_str());
        return 1;
    }
    if (stop_requested())
        stopped(out, ", after the sources were in place");
    return 0;
}

} // namespace

// Out of memory, the run ends with one line, its staging files removed on
// the way out.
int main(int argc, char **argv)
{
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        std::fputs("cmdpaths-gen: out of memory; nothing written\n", stderr);
        return 1;
    }
}
