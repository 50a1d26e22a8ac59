/* SPDX-License-Identifier: Apache-2.0 */
// The library's instance of the lookups (cmd_paths_engine.h): its own tables
// and the process-wide state, which cmd_paths.cpp defines. The instance is
// constant and its initialiser is seen wherever it is used, so the exported
// functions, each its engine function flattened, reach the tables and the
// state directly, as if the lookups were written over them. Private to the
// library's sources.
#pragma once

#include "cmd_paths.h"
#include "cmd_paths_engine.h"

extern "C" {
// The catalogue's lookup index, when it has one (cmd_paths_index.h); weak,
// so that a catalogue without it leaves them null and the lookups scan.
[[gnu::weak, gnu::visibility("hidden")]] extern const uint32_t cmdpaths_search_units[];
[[gnu::weak, gnu::visibility("hidden")]] extern const uint16_t cmdpaths_search_words[];
[[gnu::weak, gnu::visibility("hidden")]] extern const uint16_t cmdpaths_name_index[];
// The index of cmdpaths_find_path (cmd_paths_find.cpp). The compiler writes
// both or neither: only the header is tested.
[[gnu::weak, gnu::visibility("hidden")]] extern const uint32_t cmdpaths_path_index[];
[[gnu::weak, gnu::visibility("hidden")]] extern const uint32_t cmdpaths_path_words[];
// The aid of the path assembly, likewise.
[[gnu::weak, gnu::visibility("hidden")]] extern const uint32_t cmdpaths_piece_units[];
[[gnu::weak, gnu::visibility("hidden")]] extern const uint8_t cmdpaths_piece_lengths[];
}

namespace cmd_paths_engine {

// The process-wide state (cmd_paths.cpp).
extern int32_t cmd_max_comp_idx;
extern int32_t *cmd_max_entry_idx;
extern std::atomic<bool> sized;
extern pthread_mutex_t sizing_lock;
extern std::atomic<char *> cmd_path_buf;
extern char cmd_enum_text_buf[50];

inline constexpr Engine library{::comp_info_table_def,
                                ::component_idx_2_name,
                                ::last_component_idx,
                                ::cmdpaths_search_units,
                                ::cmdpaths_search_words,
                                ::cmdpaths_name_index,
                                ::cmdpaths_path_index,
                                ::cmdpaths_path_words,
                                ::cmdpaths_piece_units,
                                ::cmdpaths_piece_lengths,
                                ::cmd_comp_index,
                                ::cmd_exact_path_found,
                                cmd_max_comp_idx,
                                cmd_max_entry_idx,
                                sized,
                                sizing_lock,
                                cmd_path_buf,
                                cmd_enum_text_buf,
                                true,
                                true};

} // namespace cmd_paths_engine
