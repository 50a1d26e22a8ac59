/* SPDX-License-Identifier: Apache-2.0 */
// Command-line parsing of the cmdpaths tool: options, positional arguments
// and numbers, each refused with a message that names the argument.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cmdpaths_tool {

// A bad argument: the message names it and says what is wrong. Exit 2.
struct UsageError {
    std::string message;
};

// A lookup or check that gave no answer. Exit 1.
struct LookupError {
    std::string message;
};

// A long option "--name"; `value` is the placeholder of its value in help
// texts, empty for a flag.
struct Option {
    std::string_view name;
    std::string_view value;
};

struct Arguments {
    std::vector<std::string_view> positionals;
    std::vector<std::pair<std::string_view, std::string_view>> options;
    bool help = false;

    bool flag(std::string_view name) const { return option(name).has_value(); }
    std::optional<std::string_view> option(std::string_view name) const;
};

// Splits a subcommand's arguments. "--name value" and "--name=value" both
// work; "-h" is "--help", and either one before "--" gives an Arguments
// with only `help` set; "--" ends the options; anything else, "-1"
// included, is positional.
Arguments parse_arguments(std::span<char *const> args, std::span<const Option> options);

// Requires between `required` and names.size() positionals, named `names`
// in messages.
void expect_positionals(const Arguments &args, std::span<const std::string_view> names,
                        std::size_t required);

// Numbers are decimal or 0x hexadecimal, with an optional leading '-'.
std::optional<int64_t> parse_number(std::string_view text);
int32_t parse_signed(std::string_view text, std::string_view what);
uint32_t parse_unsigned(std::string_view text, std::string_view what);

// "NAME 'text'", the way every message names the argument it refuses.
std::string quoted(std::string_view what, std::string_view text);

} // namespace cmdpaths_tool
