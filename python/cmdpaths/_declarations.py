# SPDX-License-Identifier: Apache-2.0
"""The part of cmd_paths.h and cmd_paths_types.h that the module calls, as
cffi reads it (ABI mode: the library is opened, never compiled against)."""

CDEF = """
typedef struct cmd_path_entry {
    int32_t entry_num;
    uint32_t attr;
    int32_t cid;
    uint32_t cli_off;
    int32_t cli_depth;
    int32_t cli_parent;
    uint32_t enum_idx;
    uint32_t flags;
    uint32_t yes_off;
    int32_t yes_depth;
    int32_t yes_parent;
    uint32_t no_off;
    int32_t no_depth;
    int32_t no_parent;
    uint32_t ro_off;
    int32_t ro_depth;
    int32_t ro_parent;
} cmd_path_entry;

typedef struct cmd_enum_item {
    int32_t value;
    uint32_t name_off;
} cmd_enum_item;

typedef struct comp_info_def {
    int32_t comp_num;
    const cmd_path_entry *entries;
    const void *info_table;
    const char *path_pool;
    const cmd_enum_item *enum_table;
    const char *enum_pool;
    const void *foreign_index;
} comp_info_def;

typedef struct cmd_sr_attr {
    uint32_t attr_id;
    char *path;
    uint32_t value;
    int32_t mark;
} cmd_sr_attr;

typedef struct cmd_sr_cmd {
    uint32_t head_attr;
    int32_t attr_count;
    uint32_t key_ref;
    int32_t mode;
    uint32_t user_data[2];
    cmd_sr_attr *attrs;
} cmd_sr_cmd;

/* Constant data, declared without const: cffi reads a const object of a
   dlopen()ed library as a compile-time constant, which it cannot. */
extern comp_info_def comp_info_table_def[];
extern const char *component_idx_2_name[];
extern int32_t last_component_idx;
extern int32_t cmd_comp_index;
extern int32_t cmd_exact_path_found;

int32_t cmd_paths_table_sizing(void);
const cmd_path_entry *cmd_find_attr(int32_t comp_idx, int32_t cid, uint32_t attr, const char **err);
char *cmd_path_complete(const cmd_path_entry *table, int32_t entry_idx, const char *pool,
                        uint32_t off_pos, uint32_t depth_pos, uint32_t parent_pos,
                        char *buf_lo, char *buf_hi);
const char *cmd_enum_get(int32_t cid, uint32_t attr, int32_t value);
int32_t cmd_enum_map_get(int32_t cid, uint32_t attr, int32_t value);
int32_t cmd_sr_add_attr(void *cmd_list, uint32_t attr, uint32_t value,
                        const uint32_t *user_data, int32_t *out);
int32_t cmdpaths_find_path(int32_t kind, const char *path, uint32_t *cursor,
                           int32_t *comp_idx, int32_t *entry_idx);

typedef struct cmdpaths_output {
    void (*write)(void *ctx, const char *text, size_t len);
    void *ctx;
} cmdpaths_output;
const cmdpaths_output *cmdpaths_set_output(const cmdpaths_output *output);
"""

# The C library's calls that the module needs beside the catalogue's.
LIBC_CDEF = """
void free(void *ptr);
"""

PATH_BUF_SIZE = 40000
SR_MAX_COMMANDS = 500
SR_MAX_ATTRS = 256
ENTRY_KEY, ENTRY_MARK, ENTRY_HEAD, ENTRY_MODE = 0x000F, 0x00F0, 0x0F00, 0xF000

# The byte positions of each kind's path words in cmd_path_entry, as
# cmd_path_complete takes them.
PATH_WORDS = {"cli": (12, 16, 20), "yes": (32, 36, 40), "no": (44, 48, 52), "readonly": (56, 60, 64)}
