/* SPDX-License-Identifier: Apache-2.0 */
// The browser pages' style sheet and search script (tools/cmdpaths/html/),
// compiled in as texts by the build (html_assets.cpp in the build tree).
#pragma once

#include <string_view>

namespace cmdpaths_tool {

extern const std::string_view site_css;
extern const std::string_view search_js;

} // namespace cmdpaths_tool
