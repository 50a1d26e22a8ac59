/* SPDX-License-Identifier: Apache-2.0 */
// `cmdpaths diff --html FILE`: the diff's report as one self-contained page.
#pragma once

#include "catalogue_image.h"
#include "diff_report.h"

#include <string>
#include <string_view>
#include <vector>

namespace cmdpaths_tool {

// The page of `changes` between the libraries `old_file` and `new_file`:
// the verdict, the summary, and the breaking and the compatible changes
// grouped by component and command id, each with its OLD and NEW values
// side by side, the part that changed marked. Every text is that of the
// text report. Entries link to the pages that `cmdpaths html` makes of
// NEW (`after`), in the page's own folder.
std::string diff_page(std::string_view old_file, std::string_view new_file, const CatalogueImage &after,
                      const std::vector<Change> &changes, const Summary &summary);

} // namespace cmdpaths_tool
