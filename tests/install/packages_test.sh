#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# packages_test.sh SOURCE_DIR SCRATCH VERSION JOBS
# Builds the Debian packages from a copy of SOURCE_DIR as a fresh clone
# holds it (dpkg-buildpackage, nocheck: the tests ran already) and checks
# them as a distribution would: lintian, what each package holds, the
# dependencies, hardening-check on every binary, and a tiny downstream
# package of a host program whose dependency comes from the symbols file.
set -euo pipefail
src=$1 scratch=$2 version=$3 jobs=$4
major=${version%%.*}
arch=$(dpkg --print-architecture)
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
rm -rf "$scratch"
mkdir -p "$scratch/src/libcmdpaths"
fail() { echo "FAILED: $*"; exit 1; }

changelog_version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
[ "$changelog_version" = "$version" ] ||
  fail "debian/changelog's top entry is $changelog_version, the project $version: add this release's entry (dch -v $version)"

# The tracked files and the new ones not ignored, as a commit would hold them.
(cd "$src" && git ls-files -z -co --exclude-standard) | (cd "$src" && xargs -0 cp --parents -t "$scratch/src/libcmdpaths")
(cd "$scratch/src/libcmdpaths" &&
  DEB_BUILD_OPTIONS="nocheck parallel=$jobs" dpkg-buildpackage -us -uc -b) >"$scratch/build.log" 2>&1 ||
  { tail -40 "$scratch/build.log"; fail dpkg-buildpackage; }
deb() { echo "$scratch/src/$1_${version}_$arch.deb"; }
for pkg in "libcmdpaths$major" libcmdpaths-dev cmdpaths-tools "libcmdpaths$major-dbgsym" cmdpaths-tools-dbgsym; do
  [ -f "$(deb "$pkg")" ] || fail "no package $pkg"
done
python_deb=$scratch/src/python3-cmdpaths_${version}_all.deb
[ -f "$python_deb" ] || fail "no package python3-cmdpaths"

lintian --fail-on error,warning "$scratch/src/libcmdpaths_${version}_$arch.changes" >"$scratch/lintian.log" 2>&1 ||
  { cat "$scratch/lintian.log"; fail "lintian"; }

# Files (not folders) of a package, one a line, "./usr/" removed.
files() { dpkg-deb -c "$(deb "$1")" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | sort; }
# expect PACKAGE PATTERN... [-- OPTIONAL...]: every PATTERN matches a file,
# and every file matches a PATTERN or an OPTIONAL one.
expect() {
  local pkg=$1; shift
  local have; have=$(files "$pkg")
  local all=() required=1
  for p in "$@"; do
    if [ "$p" = -- ]; then required=0; continue; fi
    all+=("$p")
    ((required)) || continue
    grep -qxE "$p" <<<"$have" || fail "$pkg lacks $p; it holds:
$have"
  done
  local stray; stray=$(grep -vxE "$(IFS='|'; echo "${all[*]}")" <<<"$have" || true)
  [ -z "$stray" ] || fail "$pkg holds what it should not: $stray"
}
lib="lib/$triplet"
doc="share/doc/PKG/(changelog\.gz|copyright)"
expect "libcmdpaths$major" "$lib/libcmdpaths\.so\.$major" "$lib/libcmdpaths\.so\.$version" \
  "${doc//PKG/libcmdpaths$major}"
expect libcmdpaths-dev include/cmdpaths/cmd_paths.h include/cmdpaths/cmd_paths_types.h \
  "$lib/libcmdpaths\.so" "$lib/pkgconfig/cmdpaths\.pc" \
  "$lib/cmake/cmdpaths/cmdpathsConfig\.cmake" "$lib/cmake/cmdpaths/cmdpathsConfigVersion\.cmake" \
  "$lib/cmake/cmdpaths/cmdpaths-targets(-[a-z]+)?\.cmake" \
  "$lib/cmake/cmdpaths/CmdPaths[A-Za-z]+\.cmake" "$lib/cmake/cmdpaths/libcmdpaths\.map" \
  "$lib/cmdpaths/objects-[A-Za-z]+/cmdpaths_lookups/(cmd_paths|cmd_paths_find|own_data)\.cpp\.o" \
  "share/man/man3/libcmdpaths\.3\.gz" "share/man/man3/cmd_path_get\.3\.gz" "share/man/man3/cmd_yesPath_get\.3\.gz" \
  "${doc//PKG/libcmdpaths-dev}" -- "share/man/man3/[A-Za-z_]+\.3\.gz"
expect cmdpaths-tools bin/cmdpaths bin/cmdpaths-gen share/man/man1/cmdpaths\.1\.gz share/man/man1/cmdpaths-gen\.1\.gz \
  share/man/man5/cmdpaths-definitions\.5\.gz "share/cmdpaths/cmake/cmdpaths-gen-targets(-[a-z]+)?\.cmake" \
  share/bash-completion/completions/cmdpaths "${doc//PKG/cmdpaths-tools}"

# The Python module, and what it needs to import.
python_files=$(dpkg-deb -c "$python_deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | sort)
for p in __init__.py _declarations.py py.typed; do
  grep -qx "lib/python3/dist-packages/cmdpaths/$p" <<<"$python_files" || fail "python3-cmdpaths lacks cmdpaths/$p: $python_files"
done
python_depends=$(dpkg-deb -f "$python_deb" Depends)
for d in python3-cffi "libcmdpaths$major (>= $version)" "python3:any"; do
  grep -qF "$d" <<<"$python_depends" || fail "python3-cmdpaths does not depend on $d: $python_depends"
done

field() { dpkg-deb -f "$(deb "$1")" "$2"; }
[ "$(field "libcmdpaths$major" Multi-Arch)" = same ] || fail "libcmdpaths$major is not Multi-Arch: same"
field libcmdpaths-dev Depends | grep -qF "libcmdpaths$major (= $version)" ||
  fail "libcmdpaths-dev does not depend on libcmdpaths$major (= $version)"
field cmdpaths-tools Depends | grep -qF "libcmdpaths$major (>= $version)" ||
  fail "cmdpaths-tools does not depend on libcmdpaths$major (>= $version): $(field cmdpaths-tools Depends)"

# Every binary the packages install, hardened.
root=$scratch/root
for pkg in "libcmdpaths$major" libcmdpaths-dev cmdpaths-tools; do dpkg-deb -x "$(deb "$pkg")" "$root"; done
mapfile -t binaries < <(find "$root" -type f \( -perm -u+x -o -name '*.so*' \) -exec sh -c 'file -b "$1" | grep -q ^ELF' _ {} \; -print | sort)
((${#binaries[@]} >= 3)) || fail "only ${#binaries[@]} binaries in the packages: ${binaries[*]}"
[ "$arch" = amd64 ] && cf_object=(--cf-object "$(find "$root" -name cmd_paths.cpp.o)")
bash "$(dirname "$0")/hardening_test.sh" "$scratch/hardening" "${cf_object[@]}" "${binaries[@]}" >"$scratch/hardening.out" ||
  { cat "$scratch/hardening.out"; fail "the packages' binaries are not hardened"; }

# The packaged module imports under the distribution's python3 and reads
# the packaged library, which the loader finds by its SONAME.
dpkg-deb -x "$python_deb" "$root"
components=$(LD_LIBRARY_PATH="$root/usr/lib/$triplet" PYTHONPATH="$root/usr/lib/python3/dist-packages" \
  /usr/bin/python3 -c 'import cmdpaths; print(len(cmdpaths.Catalogue().components()))') ||
  fail "the packaged python module does not load the packaged library"
((components > 0)) || fail "the packaged python module finds $components components"

# cmdpaths.pc with plain paths: pkg-config drops the system include folder.
pc_dir=$root/usr/lib/$triplet/pkgconfig
[ "$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=libdir cmdpaths)" = "/usr/lib/$triplet" ] ||
  fail "cmdpaths.pc: libdir is $(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=libdir cmdpaths)"
[ -z "$(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags cmdpaths)" ] ||
  fail "cmdpaths.pc: --cflags gives $(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags cmdpaths)"

# A downstream package of examples/host, built against the packages'
# files: dpkg-shlibdeps finds libcmdpaths in the unpacked libcmdpaths0
# (with its control files, the symbols file among them).
down=$scratch/downstream
mkdir -p "$down/debian/host-example/usr/bin" "$scratch/libpkg"
dpkg-deb -R "$(deb "libcmdpaths$major")" "$scratch/libpkg"
[ -f "$scratch/libpkg/DEBIAN/symbols" ] || fail "libcmdpaths$major has no symbols file"
# The symbols file alone: without it dpkg-shlibdeps finds no dependency.
rm -f "$scratch/libpkg/DEBIAN/shlibs"
printf 'Source: host-example\n\nPackage: host-example\nArchitecture: any\nDepends: ${shlibs:Depends}\n' \
  >"$down/debian/control"
flags=$(PKG_CONFIG_SYSROOT_DIR="$root" PKG_CONFIG_LIBDIR="$pc_dir" pkg-config --cflags --libs cmdpaths)
cc -std=c11 -Wall -Werror "$src/examples/host/host.c" $flags -I"$root/usr/include" -L"$root/usr/lib/$triplet" \
   -o "$down/debian/host-example/usr/bin/host"
(cd "$down" && dpkg-shlibdeps -S"$scratch/libpkg" -l"$scratch/libpkg/usr/lib/$triplet" \
   -O debian/host-example/usr/bin/host) >"$scratch/shlibdeps.log" 2>&1 || { cat "$scratch/shlibdeps.log"; fail dpkg-shlibdeps; }
grep -q "^shlibs:Depends=.*libcmdpaths$major (>= $version)" "$scratch/shlibdeps.log" ||
  { cat "$scratch/shlibdeps.log"; fail "the downstream host does not get libcmdpaths$major (>= $version)"; }
echo "packages built, lintian clean, hardened; the downstream host depends on libcmdpaths$major (>= $version)"
