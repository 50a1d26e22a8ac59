// SPDX-License-Identifier: Apache-2.0
// Any bytes as a catalogue library file: the reader either refuses them
// with one line, or gives tables that the checker and, when they hold every
// invariant, the image and the tool's lookups over the file (every entry
// searched, every table dumped) walk without leaving what the reader copied.
#include "catalogue_check.h"
#include "catalogue_file.h"
#include "catalogue_image.h"
#include "cmd_paths.h"
#include "fuzz_input.h"
#include "lookups.h"
#include "path_expander.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace cmdpaths;
    fuzz_input::quiet_stdout();
    std::vector<unsigned char> bytes(data, data + size);
    try {
        auto file = reader::CatalogueFile::from_bytes(std::move(bytes));
        check::Report report = check::check_catalogue(file.view());
        if (report.count(check::Severity::invariant) == 0) {
            cmdpaths_tool::PathExpander expander(cmd_path_complete);
            cmdpaths_tool::image_of(file.view(), [&](const comp_info_def &d, int32_t k, int kind) {
                return expander.expand(d, k, kind);
            });
            auto lookups = cmdpaths_tool::view_lookups(file.view());
            const check::CatalogueView &view = file.view();
            for (int32_t i = 0; view.descriptors[i].comp_num != 0; ++i) {
                lookups->path_show(i + 1, 1);
                lookups->comp_index() = i + 1;
                for (const cmd_path_entry *e = view.descriptors[i].entries; e && e->entry_num != 0; ++e) {
                    uint32_t key = 0;
                    lookups->xmlpath_get(e->cid, e->attr, &key, 2);
                    lookups->path_get(e->cid + 1, e->attr, nullptr);
                    lookups->enum_get(e->cid, e->attr, 1);
                }
            }
        }
    } catch (const reader::ReadError &e) {
        if (e.message.empty() || e.message.find('\n') != std::string::npos) {
            std::fprintf(stderr, "reader harness: not a one-line refusal: \"%s\"\n", e.message.c_str());
            std::abort();
        }
    }
    return 0;
}
