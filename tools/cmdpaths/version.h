/* SPDX-License-Identifier: Apache-2.0 */
// `cmdpaths --version`: the tool's release, the library it runs with and
// the identity of the catalogue that library carries, so that a report from
// a switch says exactly which catalogue it ran.
#pragma once

#include "catalogue_image.h"

#include <string>

namespace cmdpaths_tool {

// SHA-256 over a fixed encoding of the image (32-bit words little-endian,
// each text after its length), so that one catalogue has one digest on
// every architecture and with every layout of its pools.
std::string catalogue_digest(const CatalogueImage &image);

// The three lines of --version, of the linked library or of the library
// file that the subcommands answer from (--library):
//   cmdpaths 0.2.0
//   library 0.2.0 /usr/lib/x86_64-linux-gnu/libcmdpaths.so.0.2.0
//   catalogue sha256:<64 hex digits>
// The library's release is read from its file name ("unknown" when the name
// ends without one). Throws LookupError when the tables break an invariant.
std::string version_text();

} // namespace cmdpaths_tool
