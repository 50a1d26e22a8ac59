/* SPDX-License-Identifier: Apache-2.0 */
// What the tests of the bundled catalogue share: attribute ids written as
// their fields, and the descriptors of the units they read.
#pragma once

#include "cmd_paths.h"

#include <gtest/gtest.h>

extern "C" {
CMD_PATHS_DATA extern const cmd_info_item nat_agent_command_info_table[];
CMD_PATHS_DATA extern const cmd_info_item qos_classifier_command_info_table[];
}

namespace catalogue_test {

constexpr uint32_t attr_id(uint32_t type, uint32_t comp_byte, uint32_t number) {
    return type << 24 | comp_byte << 16 | number;
}
constexpr uint32_t foreign_id(uint32_t type, uint32_t comp_byte, uint32_t number) {
    return attr_id(type, comp_byte, number) | 0x8000;
}

// The component numbers that the units' attribute ids carry.
enum Unit : int32_t {
    shared_modes = 3,
    card_inventory = 9,
    console_svc = 22,
    lacp_mgr = 69,
    lldp_agent = 75,
    event_logger = 104,
    qos_classifier = 114,
    stp_engine = 134,
    vrf_registry = 150,
    nat_agent = 169,
    chassis_env = 195,
    route_store = 210,
    ipfix_exporter = 262,
    telemetry_stream = 301,
};

inline const comp_info_def &descriptor(int32_t comp_num) { return comp_info_table_def[comp_num - 1]; }

} // namespace catalogue_test
