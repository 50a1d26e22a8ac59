// SPDX-License-Identifier: Apache-2.0
#include "lookups.h"

#include "cmd_paths.h"

namespace cmdpaths_tool {

namespace {

// Passes the calls of the Lookups interface on to the C functions of the library linked into the
// program. The object has no data of its own: the current component index and the result of the
// last search live in the library's global variables, so they are shared with code that calls the
// library directly.
class LinkedLookups final : public Lookups {
public:
    // Returned by reference, so that a caller can set the library's own variable through it before
    // a search.
    int32_t &comp_index() override { return cmd_comp_index; }
    int32_t exact_path_found() const override { return cmd_exact_path_found; }
    int32_t find_comp_index_from_name(const char *name, int32_t *comp_num) override
    {
        // The :: is needed because the method's own name hides the global function inside the
        // class.
        return ::find_comp_index_from_name(name, 0, comp_num);
    }
    const cmd_path_entry *find_attr(int32_t comp_idx, int32_t cid, uint32_t attr, const char **err) override
    {
        return cmd_find_attr(comp_idx, cid, attr, err);
    }
    const char *path_get(int32_t cid, uint32_t attr, uint8_t *is_key) override
    {
        return cmd_path_get(cid, attr, is_key);
    }
    const char *xmlpath_get(int32_t cid, uint32_t attr, uint32_t *key, uint32_t kind) override
    {
        return cmd_xmlpath_get(cid, attr, key, kind);
    }
    const char *path_get_from_entry(int32_t comp_idx, int32_t entry_idx) override
    {
        return cmd_path_get_from_entry(comp_idx, entry_idx);
    }
    void path_show(int32_t comp_num, int32_t mode) override { cmd_path_show(comp_num, mode); }
    const char *enum_get(int32_t cid, uint32_t attr, int32_t value) override
    {
        return cmd_enum_get(cid, attr, value);
    }
    int32_t enum_map_get(int32_t cid, uint32_t attr, int32_t value) override
    {
        return cmd_enum_map_get(cid, attr, value);
    }
    int32_t find_path(int32_t kind, const char *path, uint32_t *cursor, int32_t *comp_idx,
                      int32_t *entry_idx) override
    {
        return cmdpaths_find_path(kind, path, cursor, comp_idx, entry_idx);
    }
    int32_t check_bounds(int32_t comp_idx, int32_t entry_idx, const char **err) override
    {
        return cmd_paths_check_bounds(comp_idx, entry_idx, err);
    }
    int32_t sr_add_attr(cmd_sr_cmd *cmd_list, uint32_t attr, uint32_t value, const uint32_t *user_data,
                        int32_t *out) override
    {
        return cmd_sr_add_attr(cmd_list, attr, value, user_data, out);
    }
};

} // namespace

Lookups &linked_lookups()
{
    // Made at the first call and kept until the program ends, so callers may hold the reference
    // and must not delete it.
    static LinkedLookups linked;
    return linked;
}

} // namespace cmdpaths_tool
