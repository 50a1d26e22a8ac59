/* SPDX-License-Identifier: Apache-2.0 */
/* The records of the command catalogue: the registry descriptor, the entry
 * and its compressed paths, enumeration items, the foreign-attribute index,
 * the unit command info table and the structured-record command list.
 *
 * Every record is made of 32-bit words and pointer words in a fixed order;
 * programs that load the library read the generated tables through these
 * declarations, so the layout is pinned below for 32-bit targets. */
#ifndef CMD_PATHS_TYPES_H
#define CMD_PATHS_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define CMD_PATHS_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define CMD_PATHS_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* Marker nibbles of cmd_path_entry.flags; readers test a nibble for non-zero. */
#define CMD_ENTRY_KEY  0x000Fu /* a key attribute of its command */
#define CMD_ENTRY_MARK 0x00F0u /* marked slot in a structured record */
#define CMD_ENTRY_HEAD 0x0F00u /* first entry of a command */
#define CMD_ENTRY_MODE 0xF000u /* the command enters a configuration mode */

/* Size of the shared path buffer that the path getters and the dump use. */
#define CMD_PATH_BUF_SIZE 40000

/* Limits of a structured-record command list. */
#define CMD_SR_MAX_COMMANDS 500 /* records in a caller's command list */
#define CMD_SR_MAX_ATTRS    256 /* slots in one record's slot array */

/* A compressed path: the tail at pool offset `off` (0: no path), preceded by
 * the first `depth` '/'-led components of the path of entry `parent`. */
typedef struct path_ref {
    uint32_t off;
    int32_t depth;
    int32_t parent;
} path_ref;

/* One attribute of one command. Entry k of a table has entry_num k + 1,
 * negated for a foreign attribute; the all-zero entry ends the table. The
 * four groups of three words (cli, yes, no, ro) are each a path_ref. */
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

/* One enumeration item; name_off 0 ends a list. */
typedef struct cmd_enum_item {
    int32_t value;
    uint32_t name_off;
} cmd_enum_item;

/* One record of a unit's foreign-attribute index; all zero closes a block. */
typedef struct cmd_foreign_ref {
    uint32_t seq;
    int32_t attr;     /* foreign attribute id, or a negative reference number */
    int32_t cid;
    int32_t at_entry; /* entry number (position + 1) at the record's point */
} cmd_foreign_ref;

/* One block of the foreign-attribute index; {0, 0} ends the table. */
typedef struct cmd_info_item {
    int32_t cid;
    uint32_t first_seq;
} cmd_info_item;

/* The registry descriptor of one component; comp_num 0 ends the array. A
 * component without tables has all six pointers null. */
typedef struct comp_info_def {
    int32_t comp_num;
    const cmd_path_entry *entries;
    const cmd_info_item *info_table;
    const char *path_pool;
    const cmd_enum_item *enum_table;
    const char *enum_pool;
    const cmd_foreign_ref *foreign_index;
} comp_info_def;

/* One slot of a structured record. `path` is a heap copy owned by the
 * caller (release it with free()); null in every slot from attr_count on. */
typedef struct cmd_sr_attr {
    uint32_t attr_id;
    char *path;
    uint32_t value;
    int32_t mark;
} cmd_sr_attr;

/* One record of a caller's command list; free while head_attr is 0. `attrs`
 * is a heap array of CMD_SR_MAX_ATTRS slots owned by the caller (release it
 * with free()). The library reads nothing beyond these fields and slots, so
 * a caller may keep a copy of its list and add to the copy. */
typedef struct cmd_sr_cmd {
    uint32_t head_attr;
    int32_t attr_count;
    uint32_t key_ref;  /* component number * 65536 + entry number of the last key */
    int32_t mode;
    uint32_t user_data[2];
    cmd_sr_attr *attrs;
} cmd_sr_cmd;

CMD_PATHS_STATIC_ASSERT(sizeof(path_ref) == 12, "path_ref is three words");
CMD_PATHS_STATIC_ASSERT(sizeof(cmd_path_entry) == 68, "cmd_path_entry is seventeen words");
CMD_PATHS_STATIC_ASSERT(offsetof(cmd_path_entry, cli_off) == 12, "cli path_ref at byte 12");
CMD_PATHS_STATIC_ASSERT(offsetof(cmd_path_entry, enum_idx) == 24, "enum_idx at byte 24");
CMD_PATHS_STATIC_ASSERT(offsetof(cmd_path_entry, flags) == 28, "flags at byte 28");
CMD_PATHS_STATIC_ASSERT(offsetof(cmd_path_entry, yes_off) == 32, "yes path_ref at byte 32");
CMD_PATHS_STATIC_ASSERT(offsetof(cmd_path_entry, no_off) == 44, "no path_ref at byte 44");
CMD_PATHS_STATIC_ASSERT(offsetof(cmd_path_entry, ro_off) == 56, "readonly path_ref at byte 56");
CMD_PATHS_STATIC_ASSERT(sizeof(cmd_enum_item) == 8, "cmd_enum_item is two words");
CMD_PATHS_STATIC_ASSERT(sizeof(cmd_foreign_ref) == 16, "cmd_foreign_ref is four words");
CMD_PATHS_STATIC_ASSERT(sizeof(cmd_info_item) == 8, "cmd_info_item is two words");
CMD_PATHS_STATIC_ASSERT(sizeof(comp_info_def) == 4 + 6 * sizeof(void *) + (sizeof(void *) - 4),
                        "comp_info_def is seven words");
CMD_PATHS_STATIC_ASSERT(sizeof(void *) != 4 || sizeof(comp_info_def) == 28,
                        "comp_info_def is 28 bytes on 32-bit targets");
CMD_PATHS_STATIC_ASSERT(sizeof(void *) != 4 || sizeof(cmd_sr_attr) == 16,
                        "cmd_sr_attr is 16 bytes on 32-bit targets");
CMD_PATHS_STATIC_ASSERT(sizeof(void *) != 4 || sizeof(cmd_sr_cmd) == 28,
                        "cmd_sr_cmd is 28 bytes on 32-bit targets");
CMD_PATHS_STATIC_ASSERT(offsetof(cmd_sr_cmd, attrs) == 24, "attrs follows the six words");

#ifdef __cplusplus
}
#endif

#endif
