// SPDX-License-Identifier: Apache-2.0
#include "library_image.h"

#include "arguments.h"
#include "catalogue_file.h"
#include "cmd_paths.h"
#include "elf_file.h"
#include "interface.h"
#include "lookups.h"
#include "path_expander.h"

#include <fstream>
#include <iterator>
#include <string>

namespace cmdpaths_tool {

namespace check = cmdpaths::check;

namespace {

// The names of the interface that the file defines and exports. Read once
// the reader has taken the file, so it is a regular ELF file in bounds.
std::vector<std::string> exports_of(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof())
        throw cmdpaths::reader::ReadError{"cannot read the file again"};
    const cmdpaths::reader::ElfFile elf(bytes);
    std::vector<std::string> names;
    for (const Export &e : exported_interface())
        if (std::string_view(e.name).front() != '<' && elf.symbol(e.name))
            names.emplace_back(e.name);
    return names;
}

} // namespace

std::vector<CatalogueImage> read_library_images(std::span<const LibraryOperand> libraries)
{
    std::vector<CatalogueImage> images;
    // The linked library's assembly over the copied tables: it reads only
    // the tables and the buffer it is given.
    PathExpander expander(cmd_path_complete);
    for (const LibraryOperand &lib : libraries) {
        auto refuse = [&](const std::string &why) { return UsageError{quoted(lib.what, lib.path) + ": " + why}; };
        try {
            auto file = cmdpaths::reader::CatalogueFile::read(std::string(lib.path));
            const check::CatalogueView &view = file.view();
            check::Report report = check::check_catalogue(view);
            if (std::size_t broken = report.count(check::Severity::invariant)) {
                for (const check::Finding &f : report.findings)
                    if (f.severity == check::Severity::invariant)
                        throw refuse("the tables break " + std::to_string(broken) +
                                     (broken == 1 ? " invariant: " : " invariants, the first: ") +
                                     check::format_finding(f, view));
            }
            images.push_back(image_of(view, [&](const comp_info_def &d, int32_t k, int kind) {
                return expander.expand(d, k, kind);
            }));
            images.back().exports = exports_of(std::string(lib.path));
            // The lookups keep the tables that they read.
            auto kept = std::make_shared<cmdpaths::reader::CatalogueFile>(std::move(file));
            std::shared_ptr<Lookups> lookups = view_lookups(kept->view());
            images.back().lookups = std::shared_ptr<Lookups>(lookups.get(), [kept, lookups](Lookups *) {});
        } catch (const cmdpaths::reader::ReadError &e) {
            throw refuse(e.message);
        }
    }
    return images;
}

} // namespace cmdpaths_tool
