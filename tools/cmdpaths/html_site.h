/* SPDX-License-Identifier: Apache-2.0 */
// `cmdpaths html OUTDIR`: the catalogue as a static site that a browser
// opens from the file system: index.html with the components, the
// catalogue's figures and identity and a search over every path, attribute
// id and component name, and one page per populated component.
#pragma once

#include "arguments.h"

#include <string>

namespace cmdpaths_tool {

int run_html(const Arguments &args, std::string &out);

// The page of component `number` in a site, and the anchor of an entry on
// it ("e" and the entry's number, negative for a foreign attribute).
std::string component_page_name(int32_t number);
std::string entry_anchor(int32_t entry_num);

} // namespace cmdpaths_tool
