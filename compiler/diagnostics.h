/* SPDX-License-Identifier: Apache-2.0 */
// Messages about the definitions, in the form editors and CI logs understand:
// "file:line:column: error: what is wrong[; what would be right]".
#pragma once

#include "sources.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cmdpaths_gen {

// A place in a definitions file; line and column count from 1. A line of 0
// names the file as a whole (it could not be read at all).
struct Position {
    std::string file;
    int line = 0;
    int column = 0;
};

enum class Severity { error, warning };

struct Diagnostic {
    Severity severity;
    Position where;
    std::string text;
};

// Collects the messages of a run in the order found, at most `limit`
// errors and `limit` warnings (0: all of them), and counts every one;
// nothing is written while any error is recorded.
class Diagnostics {
public:
    explicit Diagnostics(std::size_t limit = 0) : limit_(limit) {}

    void error(const Position &where, std::string text);
    void warning(const Position &where, std::string text);

    std::size_t errors() const { return errors_; }
    std::size_t warnings() const { return warnings_; }
    // Those of them that all() holds.
    std::size_t errors_kept() const { return kept(errors_); }
    std::size_t warnings_kept() const { return kept(warnings_); }
    std::size_t limit() const { return limit_; }
    const std::vector<Diagnostic> &all() const { return all_; }

    // The files read, for showing the lines that messages point at.
    Sources &sources() { return sources_; }
    const Sources &sources() const { return sources_; }

private:
    // Whether the counted-th message of a severity is kept, and how many are.
    bool keeps(std::size_t counted) const { return limit_ == 0 || counted <= limit_; }
    std::size_t kept(std::size_t counted) const { return keeps(counted) ? counted : limit_; }

    Sources sources_;
    std::vector<Diagnostic> all_;
    std::size_t limit_;
    std::size_t errors_ = 0, warnings_ = 0;
};

// The message line "file:line:column: error: text" (or "warning:"; only
// "file:" for a place of line 0), without a line break.
std::string format(const Diagnostic &d);

// Quotes a text from the definitions for a message: printable ASCII stays,
// everything else becomes an escape, so a message is always one line.
std::string in_quotes(std::string_view text);

} // namespace cmdpaths_gen
