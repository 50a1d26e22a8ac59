// SPDX-License-Identifier: Apache-2.0
#include "arguments.h"

#include "printable.h"
#include "suggest.h"

#include <algorithm>
#include <limits>

namespace cmdpaths_tool {

// Turns a subcommand's argument strings into positionals and options, and single strings into
// range-checked numbers. parse_arguments fills an Arguments and asks its option lookup whether a
// name was already given; expect_positionals then checks the count, and the two typed number
// parsers share one range check on top of parse_number. Bad input is thrown as a UsageError,
// except that parse_number returns nullopt, which lets a caller try the text as something else.
// The results are views into the argument strings, which must outlive them.
std::optional<std::string_view> Arguments::option(std::string_view name) const
{
    for (const auto &[key, value] : options)
        if (key == name)
            return value;
    return std::nullopt;
}

Arguments parse_arguments(std::span<char *const> args, std::span<const Option> options)
{
    Arguments parsed;
    // Help wins over everything else on the line, bad arguments included.
    for (std::string_view arg : args) {
        // Stopping here keeps a "-h" after "--" a positional. This pass does not know which
        // options take values, so a "-h" standing as an option's value also counts as help.
        if (arg == "--")
            break;
        if (arg == "-h" || arg == "--help") {
            parsed.help = true;
            return parsed;
        }
    }
    bool options_ended = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (options_ended || !arg.starts_with("--")) {
            parsed.positionals.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        std::string_view name = arg.substr(2);
        std::optional<std::string_view> inline_value;
        // Only the first '=' splits: "--a=b=c" gives the name "a" and the value "b=c". "--a="
        // gives an empty inline value, which still differs from none.
        if (auto eq = name.find('='); eq != std::string_view::npos) {
            inline_value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        auto known = std::ranges::find(options, name, &Option::name);
        if (known == options.end()) {
            // The first pass handles help by itself, so its name is added here by hand to be among
            // the suggestions.
            std::vector<std::string_view> names{"help"};
            for (const Option &o : options)
                names.push_back(o.name);
            throw UsageError{"unknown option '--" + std::string(name) + "'" +
                             cmdpaths::suggest::did_you_mean(name, names, "--")};
        }
        if (parsed.option(name))
            throw UsageError{"option --" + std::string(name) + " given twice"};
        std::string_view value;
        if (known->value.empty()) {
            if (inline_value)
                throw UsageError{"option --" + std::string(name) + " takes no value"};
        } else if (inline_value) {
            value = *inline_value;
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, "-1" and "--" included, and the
            // increment keeps the loop from reading it again.
            value = args[++i];
        } else {
            throw UsageError{"option --" + std::string(name) + " needs a value (" +
                             std::string(known->value) + ")"};
        }
        parsed.options.emplace_back(name, value);
    }
    return parsed;
}

void expect_positionals(const Arguments &args, std::span<const std::string_view> names,
                        std::size_t required)
{
    // The number of positionals given is also the index of the first missing name: with one given
    // and two required, names[1] is reported. `required` must not exceed names.size().
    if (args.positionals.size() < required)
        throw UsageError{"missing " + std::string(names[args.positionals.size()])};
    if (args.positionals.size() > names.size())
        throw UsageError{"unexpected argument '" + std::string(args.positionals[names.size()]) +
                         "'"};
}

std::optional<int64_t> parse_number(std::string_view text)
{
    bool negative = text.starts_with('-');
    if (negative)
        text.remove_prefix(1);
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    // Catches "", "-" and "0x", which have no digits left once the sign and the prefix are
    // removed.
    if (text.empty())
        return std::nullopt;
    // Anything beyond 2^32 is out of every range the tool takes, so the
    // value is capped there instead of risking overflow.
    constexpr int64_t cap = int64_t{1} << 33;
    int64_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // The value before this step is at most 2^33, so multiplying by 16 and adding 15 stays far
        // inside 64 bits. Once capped, it stays at the cap however many digits follow.
        value = std::min(value * base + digit, cap);
    }
    return negative ? -value : value;
}

std::string quoted(std::string_view what, std::string_view text)
{
    return std::string(what) + " '" + cmdpaths::check::printable(text, '\'') + "'";
}

namespace {
// The bounds must lie strictly within plus and minus 2^33, so that a capped value still falls
// outside them and is refused.
int64_t parse_in_range(std::string_view text, std::string_view what, int64_t lo, int64_t hi,
                       std::string_view range)
{
    auto value = parse_number(text);
    if (!value)
        throw UsageError{quoted(what, text) + ": not a decimal or 0x-hexadecimal number"};
    if (*value < lo || *value > hi)
        throw UsageError{quoted(what, text) + ": out of range (" + std::string(range) + ")"};
    return *value;
}
} // namespace

int32_t parse_signed(std::string_view text, std::string_view what)
{
    return static_cast<int32_t>(parse_in_range(text, what, std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max(),
                                               "-2147483648 to 2147483647"));
}

uint32_t parse_unsigned(std::string_view text, std::string_view what)
{
    return static_cast<uint32_t>(parse_in_range(
        text, what, 0, std::numeric_limits<uint32_t>::max(), "0 to 0xffffffff"));
}

} // namespace cmdpaths_tool
