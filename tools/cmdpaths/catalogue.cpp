// SPDX-License-Identifier: Apache-2.0
#include "catalogue.h"

#include "arguments.h"
#include "catalogue_file.h"
#include "suggest.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cmdpaths_tool {

namespace {

// Gives the tool one catalogue to work on, either the tables linked into the program or those read
// from a file, and answers questions about its components. use_library_file fills a single shared
// slot, which the lookups, the view and the descriptors consult on each call, so it has to run
// before a result of theirs is kept. Component numbers are descriptor positions plus one, and
// parse_component turns a user's text into a number that component() can index with.
struct LibraryFile {
    cmdpaths::reader::CatalogueFile file;
    std::string path, what;
    std::unique_ptr<Lookups> lookups;
};

std::optional<LibraryFile> &library_file()
{
    static std::optional<LibraryFile> file;
    return file;
}

} // namespace

void use_library_file(const std::string &path, const std::string &what)
{
    try {
        // The file is read before the slot is touched, so a failed read leaves the slot as it was.
        library_file().emplace(LibraryFile{cmdpaths::reader::CatalogueFile::read(path), path, what, nullptr});
    } catch (const cmdpaths::reader::ReadError &e) {
        throw UsageError{what + ": " + e.message};
    }
    // Made only now, so that the view comes from the file object in its final place and not from
    // the temporary that was moved into the slot.
    library_file()->lookups = file_lookups(library_file()->file.view(), cmd_path_complete);
}

Lookups &lookups() { return library_file() ? *library_file()->lookups : linked_lookups(); }

const std::string *library_file_name() { return library_file() ? &library_file()->path : nullptr; }

cmdpaths::check::CatalogueView catalogue_view()
{
    if (library_file())
        return library_file()->file.view();
    // The command info tables are looked up by their exported names, as
    // other programs find them.
    return {comp_info_table_def, component_idx_2_name, last_component_idx,
            cmdpaths::check::exported_info_table_by_dlsym};
}

void require_sound_tables()
{
    namespace check = cmdpaths::check;
    // Only tables read from a file are checked; the linked ones pass without a walk.
    if (!library_file())
        return;
    const check::CatalogueView &view = library_file()->file.view();
    check::Report report = check::check_catalogue(view);
    // This count includes findings that the report did not keep, so the total in the message can
    // be larger than the list. Compression and convention findings do not stop the tool.
    std::size_t broken = report.count(check::Severity::invariant);
    for (const check::Finding &f : report.findings)
        if (f.severity == check::Severity::invariant)
            throw UsageError{library_file()->what + ": the tables break " + std::to_string(broken) +
                             (broken == 1 ? " invariant: " : " invariants, the first: ") +
                             check::format_finding(f, view) + "; 'cmdpaths check' lists them"};
}

std::string_view table_kind_name(TableKind kind)
{
    switch (kind) {
    case TableKind::absent:
        return "absent";
    case TableKind::empty:
        return "empty";
    case TableKind::populated:
        break;
    }
    return "populated";
}

TableKind Component::kind() const
{
    if (def->entries == nullptr)
        return TableKind::absent;
    // A table that opens with its terminator, entry_num 0, is empty, whereas a null table is
    // absent.
    return def->entries[0].entry_num == 0 ? TableKind::empty : TableKind::populated;
}

std::span<const cmd_path_entry> Component::entries() const
{
    if (def->entries == nullptr)
        return {};
    // The walk has no limit of its own and relies on the terminator, which is left out of the
    // span: entry numbers 1, 2, 0 give two entries.
    std::size_t n = 0;
    while (def->entries[n].entry_num != 0)
        ++n;
    return {def->entries, n};
}

int32_t Component::command_count() const
{
    int32_t commands = 0;
    for (const cmd_path_entry &entry : entries())
        if (entry.flags & CMD_ENTRY_HEAD)
            ++commands;
    return commands;
}

// Whether every table ends within the library's walk limits (10000
// descriptors, 100000 entries a table): when they do, a failed sizing can
// only mean that the library had no memory for its sizing array.
static bool tables_end_in_reach()
{
    std::size_t n = 0;
    while (n < 10000 && comp_info_table_def[n].comp_num != 0)
        ++n;
    // Reaching the limit means that none of the first 10000 descriptors was the terminator.
    if (n == 10000)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        const cmd_path_entry *table = comp_info_table_def[i].entries;
        std::size_t k = 0;
        // A null table leaves k at 0 and so counts as ended.
        while (table != nullptr && k < 100000 && table[k].entry_num != 0)
            ++k;
        if (k == 100000)
            return false;
    }
    return true;
}

std::span<const comp_info_def> descriptors()
{
    if (library_file()) {
        // The reader bounded the array: it ends within its walk limit.
        const comp_info_def *all = library_file()->file.view().descriptors;
        std::size_t n = 0;
        while (all[n].comp_num != 0)
            ++n;
        return {all, n};
    }
    // The lambda runs on the first call and its span is kept for later ones. If it throws, the
    // static stays uninitialised and the next call tries again.
    static const std::span<const comp_info_def> all = [] {
        if (!cmd_paths_table_sizing()) {
            if (tables_end_in_reach())
                throw LookupError{"out of memory: the library cannot size the catalogue"};
            throw LookupError{"the catalogue cannot be sized: a table has no end in reach"};
        }
        // This walk is unbounded, so it comes only after the sizing has succeeded.
        std::size_t n = 0;
        while (comp_info_table_def[n].comp_num != 0)
            ++n;
        return std::span<const comp_info_def>(comp_info_table_def, n);
    }();
    return all;
}

Component component(int32_t number)
{
    std::string_view name;
    const cmdpaths::check::CatalogueView view = catalogue_view();
    // Names are indexed by the number itself but descriptors by the number less one: component 5
    // has names[5] and descriptors()[4]. The caller must pass a number from 1 to the descriptor
    // count; a missing name just gives an empty view.
    if (number < view.name_count && view.names[number])
        name = view.names[number];
    return {number, name, &descriptors()[static_cast<std::size_t>(number - 1)]};
}

int32_t parse_component(std::string_view text, std::string_view what)
{
    auto count = static_cast<int64_t>(descriptors().size());
    // Text that reads as a number is never tried as a name, and "0x10" selects component 16.
    if (auto number = parse_number(text)) {
        if (*number < 1 || *number > count)
            throw UsageError{quoted(what, text) + ": no component has this number (1 to " +
                             std::to_string(count) + ")"};
        return static_cast<int32_t>(*number);
    }
    int32_t number = 0;
    std::string name(text);
    if (!lookups().find_comp_index_from_name(name.c_str(), &number)) {
        // The known names are gathered only on this failing path, and components without a name
        // are skipped.
        std::vector<std::string_view> names;
        for (int32_t n = 1; n <= count; ++n)
            if (const std::string_view known = component(n).name; !known.empty())
                names.push_back(known);
        throw UsageError{quoted(what, text) + ": neither a component name nor a number" +
                         cmdpaths::suggest::did_you_mean(text, names)};
    }
    // A name can be found and still carry a number outside the descriptors; refusing it here keeps
    // component() within its array.
    if (number < 1 || number > count)
        throw UsageError{quoted(what, text) + ": the name belongs to no component"};
    return number;
}

int32_t attr_component(uint32_t attr)
{
    // Either the active lookups supply the number, or it is read from bits 16 to 23 of the id:
    // 0x04120005 gives 0x12, component 18.
    return attr_uses_comp_index(attr) ? lookups().comp_index() : static_cast<int32_t>(attr >> 16 & 0xFF);
}

} // namespace cmdpaths_tool
