// SPDX-License-Identifier: Apache-2.0
#include "version.h"

#include "catalogue.h"
#include "sha256.h"
#include "subcommands.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <regex>

namespace cmdpaths_tool {

namespace check = cmdpaths::check;

namespace {

// Builds the text of --version and the digest that identifies a catalogue. version_text checks the
// catalogue first, then expands its paths into an image, hashes that image and adds the resolved
// file name with the release read from it. catalogue_digest feeds the image to Encoder, which
// turns numbers and texts into one byte stream for SHA-256. The order of those calls is the
// encoding itself, so reordering them or adding a field changes the digests of unchanged
// catalogues.
class Encoder {
public:
    void word(uint32_t w)
    {
        char bytes[4] = {static_cast<char>(w), static_cast<char>(w >> 8), static_cast<char>(w >> 16),
                         static_cast<char>(w >> 24)};
        sha_.update(std::string_view(bytes, 4));
    }
    void word(int32_t w) { word(static_cast<uint32_t>(w)); }
    void text(std::string_view s)
    {
        // The length keeps neighbouring texts apart: without it "ab", "c" and "a", "bc" would hash
        // alike.
        word(static_cast<uint32_t>(s.size()));
        sha_.update(s);
    }
    std::string digest() { return sha_.hex_digest(); }

private:
    Sha256 sha_;
};

// The file the catalogue's tables come from: the library file given, or
// the linked library's.
std::string library_file()
{
    if (const std::string *given = library_file_name()) {
        char resolved[PATH_MAX];
        // Symbolic links are followed because release_of needs the versioned name at their end. If
        // the path cannot be resolved, the name is kept as given.
        return realpath(given->c_str(), resolved) ? resolved : *given;
    }
    Dl_info info{};
    if (!dladdr(static_cast<const void *>(comp_info_table_def), &info) || !info.dli_fname)
        return "(unknown file)";
    char resolved[PATH_MAX];
    return realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
}

std::string release_of(const std::string &file)
{
    // Anchored at the end: "libcmdpaths.so.0.2.0" gives "0.2.0", while "libcmdpaths.so.0" has too
    // few numbers and gives "unknown".
    static const std::regex versioned(R"(\.so\.([0-9]+\.[0-9]+\.[0-9]+)$)");
    std::smatch m;
    return std::regex_search(file, m, versioned) ? m[1].str() : "unknown";
}

} // namespace

std::string catalogue_digest(const CatalogueImage &image)
{
    Encoder e;
    e.word(static_cast<uint32_t>(image.components.size()));
    for (const ImageComponent &c : image.components) {
        e.word(c.number);
        e.text(c.name);
        e.word(uint32_t{c.has_tables});
        e.word(static_cast<uint32_t>(c.entries.size()));
        for (const ImageEntry &entry : c.entries) {
            e.word(entry.entry_num);
            e.word(entry.attr);
            e.word(entry.cid);
            e.word(entry.flags);
            for (const std::optional<std::string> &path : entry.paths) {
                // The flag separates an absent path (0) from an empty one (1, then length 0).
                e.word(uint32_t{path.has_value()});
                if (path)
                    e.text(*path);
            }
            e.word(uint32_t{entry.has_list});
            e.word(static_cast<uint32_t>(entry.list.size()));
            for (const auto &[value, name] : entry.list) {
                e.word(value);
                e.text(name);
            }
        }
        e.word(static_cast<uint32_t>(c.blocks.size()));
        for (const ImageBlock &block : c.blocks) {
            e.word(block.cid);
            e.word(static_cast<uint32_t>(block.records.size()));
            for (const cmd_foreign_ref &r : block.records) {
                e.word(r.seq);
                e.word(r.attr);
                e.word(r.cid);
                e.word(r.at_entry);
            }
        }
    }
    return e.digest();
}

std::string version_text()
{
    const check::CatalogueView view = catalogue_view();
    // This must come before the expansion and the digest. Only findings of severity invariant stop
    // the answer; others leave it as it is.
    check::Report report = check::check_catalogue(view);
    if (std::size_t broken = report.count(check::Severity::invariant))
        throw LookupError{"the catalogue breaks " + std::to_string(broken) +
                          (broken == 1 ? " invariant" : " invariants") +
                          ", so it has no identity; 'cmdpaths check' lists them"};
    PathExpander expander(cmd_path_complete);
    std::string digest = catalogue_digest(image_of(
        view, [&](const comp_info_def &d, int32_t k, int kind) { return expander.expand(d, k, kind); }));
    std::string file = library_file();
    return "cmdpaths " CMDPATHS_VERSION "\n"
           "library " + release_of(file) + " " + file + "\n"
           "catalogue sha256:" + digest + "\n";
}

} // namespace cmdpaths_tool
