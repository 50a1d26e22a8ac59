/* SPDX-License-Identifier: Apache-2.0 */
// The lookups that the subcommands make: those of the linked library, or the
// library's own lookups run over the tables of a library file
// (view_lookups.cpp), which answer, print and fail as the library does over
// its own tables.
#pragma once

#include "catalogue_check.h"
#include "path_expander.h"

#include <memory>

namespace cmdpaths_tool {

// One method per exported function and variable of the library, with its
// name and its contract.
class Lookups {
public:
    virtual ~Lookups() = default;
    virtual int32_t &comp_index() = 0; // cmd_comp_index
    virtual int32_t exact_path_found() const = 0;
    virtual int32_t find_comp_index_from_name(const char *name, int32_t *comp_num) = 0;
    virtual const cmd_path_entry *find_attr(int32_t comp_idx, int32_t cid, uint32_t attr, const char **err) = 0;
    virtual const char *path_get(int32_t cid, uint32_t attr, uint8_t *is_key) = 0;
    virtual const char *xmlpath_get(int32_t cid, uint32_t attr, uint32_t *key, uint32_t kind) = 0;
    virtual const char *path_get_from_entry(int32_t comp_idx, int32_t entry_idx) = 0;
    virtual void path_show(int32_t comp_num, int32_t mode) = 0;
    virtual const char *enum_get(int32_t cid, uint32_t attr, int32_t value) = 0;
    virtual int32_t enum_map_get(int32_t cid, uint32_t attr, int32_t value) = 0;
    virtual int32_t find_path(int32_t kind, const char *path, uint32_t *cursor, int32_t *comp_idx,
                              int32_t *entry_idx) = 0; // cmdpaths_find_path
    virtual int32_t check_bounds(int32_t comp_idx, int32_t entry_idx, const char **err) = 0;
    virtual int32_t sr_add_attr(cmd_sr_cmd *cmd_list, uint32_t attr, uint32_t value, const uint32_t *user_data,
                                int32_t *out) = 0;
};

// The linked library's functions.
Lookups &linked_lookups();

// The library's lookups over `view`, whose tables hold every invariant (the
// checker finds none) and outlive the result, with a sizing, a path buffer
// and an enumeration text of the result's own. What the library prints on
// standard output is printed there; its system-log messages are not sent.
std::unique_ptr<Lookups> view_lookups(const cmdpaths::check::CatalogueView &view);

} // namespace cmdpaths_tool
