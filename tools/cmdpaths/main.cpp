// SPDX-License-Identifier: Apache-2.0
// cmdpaths: shows the command catalogue that libcmdpaths carries, through
// the library's own functions and exported tables, as any host program
// sees it.
#include "catalogue.h"
#include "subcommands.h"
#include "suggest.h"
#include "version.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using namespace cmdpaths_tool;

namespace {

// Builds the text of 'cmdpaths --help' from the subcommand table, so a row added there appears
// here without a change to this function. 'help' is added by hand, since run() answers it itself
// and the table has no row for it.
std::string overview()
{
    std::string text = "usage: cmdpaths [--library FILE] SUBCOMMAND [ARGUMENTS]\n\n"
                       "Shows the command catalogue of libcmdpaths, or of a library FILE.\n\n"
                       "Subcommands:\n";
    for (const Subcommand &sub : subcommands()) {
        text += "  " + std::string(sub.name);
        // Pads the name to a column of 12: 'components' has 10 characters and gets 2 spaces. The
        // subtraction is unsigned, so a name in the table must not be longer than 12, or the count
        // would wrap to a huge number.
        text.append(12 - sub.name.size(), ' ');
        text += std::string(sub.summary) + "\n";
    }
    text += "  help        this overview; 'help SUBCOMMAND' describes a subcommand\n";
    text += "\nOptions before SUBCOMMAND:\n"
            "  --library FILE  answer from the catalogue library FILE, read as a file\n"
            "                  and never run (also: the environment variable\n"
            "                  CMDPATHS_LIBRARY); without it, the linked libcmdpaths\n";
    text += "\nComponents are given by name or number, numbers in decimal or 0x hex.\n"
            "'cmdpaths SUBCOMMAND --help' describes a subcommand; 'cmdpaths --version'\n"
            "gives the versions of the tool and the library and the catalogue's digest.\n\n"
            "Exit status: 0 success; 1 a failed lookup or check, or a negative\n"
            "answer (diff: a breaking change); 2 bad arguments, or an output that\n"
            "cannot be written.\n";
    return text;
}

constexpr std::string_view help_help = R"help(usage: cmdpaths help [SUBCOMMAND]

Without SUBCOMMAND, the overview of cmdpaths (as 'cmdpaths --help'); with
one, what SUBCOMMAND does, its arguments and options, and its exit status
(as 'cmdpaths SUBCOMMAND --help').

Exit status: 0; 2 an unknown SUBCOMMAND, or an argument after it.
)help";

// "unknown subcommand 'x'", and the subcommand or option that it is a slip
// of, else where to look.
std::string unknown_subcommand(std::string_view name)
{
    std::string hint;
    // A name with leading dashes can be a mistyped option, so it is compared without them with the
    // three option names: '--versoin' is looked up as 'versoin'. Other names are compared with the
    // subcommands and 'help'.
    if (name.starts_with("--")) {
        hint = cmdpaths::suggest::did_you_mean(name.substr(2), {"help", "version", "library"}, "--");
    } else {
        std::vector<std::string_view> names{"help"};
        for (const Subcommand &sub : subcommands())
            names.push_back(sub.name);
        hint = cmdpaths::suggest::did_you_mean(name, names);
    }
    return "unknown subcommand '" + std::string(name) + "'" + (hint.empty() ? "; try 'cmdpaths --help'" : hint);
}

// Writes `text` to `stream`; false when it could not be written whole.
bool write(std::FILE *stream, std::string_view text)
{
    // The flush is part of the test: fwrite may just fill the stream's buffer, and a full disk
    // then shows up when the buffer is written out.
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
           std::fflush(stream) == 0;
}

int fail(std::string_view prefix, std::string_view message, int status)
{
    // What the library printed comes first, as on a terminal.
    std::fflush(stdout);
    write(stderr, std::string(prefix) + ": " + std::string(message) + "\n");
    return status;
}

// Settles the library choice first, then answers help and version requests, then runs a subcommand
// from the table. A subcommand fills a string that is printed after it returns, so one that throws
// leaves that string unprinted. A UsageError ends in status 2, a LookupError in status 1.
int run(std::span<char *const> argv)
{
    // --library FILE (or CMDPATHS_LIBRARY) before the subcommand: the
    // catalogue library that it answers from, read as a file.
    std::optional<std::string> library;
    std::string library_what;
    bool from_environment = false;
    if (argv.size() >= 2 && std::string_view(argv[1]) == "--library") {
        if (argv.size() < 3)
            return fail("cmdpaths", "--library needs FILE", 2);
        library = argv[2];
        // Drops two elements, which moves FILE to the place of argv[0]: {cmdpaths, --library,
        // FILE, show} becomes {FILE, show}. The code below can use the same indexes with or
        // without the option.
        argv = argv.subspan(2); // argv[1] is now the subcommand
    } else if (argv.size() >= 2 && std::string_view(argv[1]).starts_with("--library=")) {
        library = std::string(std::string_view(argv[1]).substr(10));
        argv = argv.subspan(1);
    }
    // The option wins over the environment variable, and a variable that is set but empty counts
    // as not set.
    if (library) {
        library_what = quoted("--library", *library);
    } else if (const char *file = std::getenv("CMDPATHS_LIBRARY"); file && *file) {
        library = file;
        library_what = quoted("CMDPATHS_LIBRARY", file);
        from_environment = true;
    }
    if (argv.size() < 2)
        return fail("cmdpaths", "missing SUBCOMMAND; try 'cmdpaths --help'", 2);
    std::string_view name = argv[1];
    if (name == "help" && argv.size() > 2 && std::string_view(argv[2]) != "--help" &&
        std::string_view(argv[2]) != "-h") {
        // "cmdpaths help SUBCOMMAND" is "cmdpaths SUBCOMMAND --help".
        std::string_view wanted = argv[2];
        // The search runs on a temporary span, and its result is compared with the end of another
        // one. Both work because each call of subcommands() views the same static table.
        auto sub = std::ranges::find(subcommands(), wanted, &Subcommand::name);
        if (sub == subcommands().end() && wanted != "help")
            return fail("cmdpaths help", unknown_subcommand(wanted), 2);
        if (argv.size() > 3)
            return fail("cmdpaths help", "unexpected argument '" + std::string(argv[3]) + "'", 2);
        // The end of the table is reached here just for 'help help', the one name without a row
        // that the test above lets through.
        return write(stdout, sub == subcommands().end() ? help_help : sub->help) ? 0 : 2;
    }
    if (name == "--help" || name == "-h" || name == "help") {
        // 'help --help' and 'help -h' also arrive here, with three elements, so 'help' may have
        // one argument more than '--help'. The first surplus argument is therefore argv[3] for
        // 'help' and argv[2] otherwise.
        if (argv.size() > 2 && !(name == "help" && argv.size() == 3))
            return fail("cmdpaths",
                        "unexpected argument '" + std::string(argv[name == "help" ? 3 : 2]) +
                            "' after " + std::string(name) + "; try 'cmdpaths --help'",
                        2);
        return write(stdout, overview()) ? 0 : 2;
    }
    if (name == "--version") {
        if (argv.size() > 2)
            return fail("cmdpaths",
                        "unexpected argument '" + std::string(argv[2]) +
                            "' after --version; try 'cmdpaths --help'",
                        2);
        try {
            // The catalogue's identity is that of the library file, if any.
            if (library)
                use_library_file(*library, library_what);
            return write(stdout, version_text()) ? 0 : 2;
        } catch (const UsageError &e) {
            return fail("cmdpaths --version", e.message, 2);
        } catch (const LookupError &e) {
            return fail("cmdpaths --version", e.message, 1);
        }
    }
    auto sub = std::ranges::find(subcommands(), name, &Subcommand::name);
    if (sub == subcommands().end())
        return fail("cmdpaths", unknown_subcommand(name), 2);

    std::string prefix = "cmdpaths " + std::string(name);
    std::string out;
    int status;
    try {
        Arguments args = parse_arguments(argv.subspan(2), sub->options);
        // Help is answered before the positionals are checked and the library file is read, so
        // 'cmdpaths show --help' works without COMPONENT and whatever FILE is.
        if (args.help)
            return write(stdout, sub->help) ? 0 : 2;
        expect_positionals(args, sub->positionals, sub->required);
        // diff reads the libraries that it is given.
        if (library && name == "diff" && !from_environment)
            throw UsageError{"--library does not apply: give the libraries as OLD and NEW"};
        // The file has to be chosen before the subcommand runs and reads the catalogue. For diff,
        // a library from the environment is passed over silently, whereas the option was refused
        // above.
        if (library && name != "diff")
            use_library_file(*library, library_what);
        status = sub->run(args, out);
    } catch (const UsageError &e) {
        return fail(prefix, e.message, 2);
    } catch (const LookupError &e) {
        return fail(prefix, e.message, 1);
    }
    // Never 1, which would read as an answer (diff: "breaking").
    if (!write(stdout, out))
        return fail(prefix, "cannot write the output", 2);
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        return run(std::span<char *const>(argv, static_cast<std::size_t>(argc)));
    } catch (const std::bad_alloc &) {
        // Told without allocating; whatever was printed is no answer.
        std::fflush(stdout);
        std::fputs("cmdpaths: out of memory\n", stderr);
        return 1;
    }
}
