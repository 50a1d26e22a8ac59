/* SPDX-License-Identifier: Apache-2.0 */
// The parts of the diff's report that every form of it shares (text, JSON,
// the HTML page): the counts per component and the texts of one change.
#pragma once

#include "catalogue_diff.h"

#include <string>
#include <utility>
#include <vector>

namespace cmdpaths_tool {

struct Counts {
    int64_t breaking = 0, compatible = 0;
};

// Per component in the order the changes give them, and in all.
struct Summary {
    std::vector<std::pair<const Change *, Counts>> components;
    Counts total;
};

Summary summarise(const std::vector<Change> &changes);

// "port_mgr 3": the component's name and number.
std::string component_text(const Change &c);
// One value of a change as the text report writes it: "(none)", or the
// value with control bytes as \xNN, quoted where it could be misread.
std::string value_text(const std::optional<std::string> &v);
// "cid 4", "cid *" (every other command id) or "-".
std::string cid_text(const Change &c);

} // namespace cmdpaths_tool
