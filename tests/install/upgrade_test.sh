#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# upgrade_test.sh OLD NEW: in a clean Debian system (scripts/chroot-build
# runs it as root in a fresh chroot), installs every package in folder OLD
# (a release) with apt, then every package in NEW over them, as an upgrade
# does, and checks that the system ends whole: each package at NEW's
# version, nothing half-installed, every file of a package that moved in
# the package that holds it now, and the tools answering.
set -euo pipefail
old=$1 new=$2
fail() { echo "FAILED: $*"; exit 1; }
version_of() { dpkg-deb -f "$1" Version; }
old_version=$(version_of "$(ls "$old"/libcmdpaths0_*.deb)")
new_version=$(version_of "$(ls "$new"/libcmdpaths0_*.deb)")

apt-get install -y -q --no-install-recommends "$old"/*.deb
[ "$(dpkg-query -W -f='${Version}' libcmdpaths0)" = "$old_version" ] || fail "libcmdpaths0 $old_version is not installed"
before=$(dpkg-query -W -f='${Package}\n' | sort)
cmdpaths --version | head -1

apt-get install -y -q --no-install-recommends "$new"/*.deb
dpkg --audit | grep . && fail "dpkg --audit: packages left half-installed"
for deb in "$new"/*.deb; do
  pkg=$(dpkg-deb -f "$deb" Package)
  [ "$(dpkg-query -W -f='${db:Status-Abbrev} ${Version}' "$pkg")" = "ii  $new_version" ] ||
    fail "$pkg: $(dpkg-query -W -f='${db:Status-Abbrev} ${Version}' "$pkg")"
  # Every file a new package holds is its own now.
  while read -r f; do
    owner=$(dpkg -S "$f" 2>/dev/null | sed 's/: .*//')
    [ "$owner" = "$pkg" ] || [ "$owner" = "$pkg:$(dpkg --print-architecture)" ] ||
      fail "$f belongs to '$owner', not $pkg"
  done < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }')
done
# No package of the release is lost, other than one the new ones replace.
after=$(dpkg-query -W -f='${Package}\n' | sort)
lost=$(comm -23 <(echo "$before") <(echo "$after"))
[ -z "$lost" ] || fail "the upgrade removed $lost"
[ "$(cmdpaths --version | head -1)" = "cmdpaths $new_version" ] || fail "cmdpaths --version: $(cmdpaths --version)"
[ "$(cmdpaths-gen --version)" = "cmdpaths-gen $new_version" ] || fail "cmdpaths-gen --version: $(cmdpaths-gen --version)"
cmdpaths check >/dev/null || fail "cmdpaths check"
echo "$old_version upgraded to $new_version: $(echo "$after" | grep -c cmdpaths) packages of libcmdpaths installed"
