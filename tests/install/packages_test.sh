#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# packages_test.sh SOURCE_DIR SCRATCH VERSION JOBS [ARCH]
# Builds the Debian packages from a copy of SOURCE_DIR as a fresh clone
# holds it (dpkg-buildpackage, nocheck: the tests ran already) and checks
# them as a distribution would: lintian, what each package holds, the
# architecture of its binaries, the dependencies, hardening-check on every
# binary, and a tiny downstream package of a host program whose dependency
# comes from the symbols file. With ARCH, a Debian architecture other than
# the build machine's, the packages are cross-built for it
# (dpkg-buildpackage -a ARCH with the cross profile): the packaged binaries
# are not run, their hardening is read with readelf (hardening-check reads
# the build machine's only), and the downstream host is cross-built too.
set -euo pipefail
src=$1 scratch=$2 version=$3 jobs=$4
major=${version%%.*}
arch=${5:-$(dpkg --print-architecture)}
# Natively the source package too, which lintian checks with the rest; a
# cross build makes the binary packages only.
cross=false build_options=()
[ "$arch" = "$(dpkg --print-architecture)" ] || cross=true build_options=(-a "$arch" -Pcross -b)
triplet=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
gnu_type=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)
rm -rf "$scratch"
mkdir -p "$scratch/src/libcmdpaths"
fail() { echo "FAILED: $*"; exit 1; }

changelog_version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
[ "$changelog_version" = "$version" ] ||
  fail "debian/changelog's top entry is $changelog_version, the project $version: add this release's entry (dch -v $version)"

# The tracked files and the new ones not ignored, as a commit would hold them.
(cd "$src" && git ls-files -z -co --exclude-standard) | (cd "$src" && xargs -0 cp --parents -t "$scratch/src/libcmdpaths")
(cd "$scratch/src/libcmdpaths" &&
  DEB_BUILD_OPTIONS="nocheck parallel=$jobs" dpkg-buildpackage "${build_options[@]}" -us -uc) >"$scratch/build.log" 2>&1 ||
  { tail -40 "$scratch/build.log"; fail dpkg-buildpackage; }
deb() { echo "$scratch/src/$1_${version}_$arch.deb"; }
$cross || [ -f "$scratch/src/libcmdpaths_$version.dsc" ] || fail "no source package"
# The catalogue compiler, of the build machine only, has a package of its
# own that a cross build (its profile) does not make; every other package
# holds what it holds natively.
gen_pkg=(cmdpaths-gen)
! $cross || gen_pkg=()
arch_pkgs=("libcmdpaths$major" libcmdpaths-dev cmdpaths-tools "${gen_pkg[@]}")
for pkg in "${arch_pkgs[@]}" "libcmdpaths$major-dbgsym" cmdpaths-tools-dbgsym; do
  [ -f "$(deb "$pkg")" ] || fail "no package $pkg"
done
if $cross; then
  made=$(cd "$scratch/src" && ls cmdpaths-gen*.deb 2>/dev/null || true)
  [ -z "$made" ] || fail "the cross build made $made"
else
  [ -f "$(deb cmdpaths-gen-dbgsym)" ] || fail "no package cmdpaths-gen-dbgsym"
fi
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
  "$lib/libcmdpaths\.so" "$lib/pkgconfig/cmdpaths\.pc" "$lib/pkgconfig/cmdpaths-catalogue\.pc" \
  "$lib/cmake/cmdpaths/cmdpathsConfig\.cmake" "$lib/cmake/cmdpaths/cmdpathsConfigVersion\.cmake" \
  "$lib/cmake/cmdpaths/cmdpaths-targets(-[a-z]+)?\.cmake" \
  "$lib/cmake/cmdpaths/CmdPaths[A-Za-z]+\.cmake" "$lib/cmake/cmdpaths/libcmdpaths\.map" \
  "$lib/cmdpaths/objects-[A-Za-z]+/cmdpaths_lookups/(cmd_paths|cmd_paths_find|output|own_data)\.cpp\.o" \
  "share/man/man3/libcmdpaths\.3\.gz" "share/man/man3/cmd_path_get\.3\.gz" "share/man/man3/cmd_yesPath_get\.3\.gz" \
  bin/dh_cmdpaths "share/man/man1/dh_cmdpaths\.1\.gz" share/perl5/Debian/Debhelper/Sequence/cmdpaths\.pm \
  "${doc//PKG/libcmdpaths-dev}" -- "share/man/man3/[A-Za-z_]+\.3\.gz"
expect cmdpaths-tools bin/cmdpaths share/man/man1/cmdpaths\.1\.gz share/bash-completion/completions/cmdpaths \
  "${doc//PKG/cmdpaths-tools}"
((${#gen_pkg[@]} == 0)) ||
  expect cmdpaths-gen bin/cmdpaths-gen share/man/man1/cmdpaths-gen\.1\.gz share/man/man5/cmdpaths-definitions\.5\.gz \
    "share/cmdpaths/cmake/cmdpaths-gen-targets(-[a-z]+)?\.cmake" "${doc//PKG/cmdpaths-gen}"

# The Python module, and what it needs to import.
python_files=$(dpkg-deb -c "$python_deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | sort)
for p in cmdpaths/__init__.py cmdpaths/_declarations.py cmdpaths/py.typed "cmdpaths-$version.dist-info/METADATA"; do
  grep -qx "lib/python3/dist-packages/$p" <<<"$python_files" || fail "python3-cmdpaths lacks $p: $python_files"
done
python_depends=$(dpkg-deb -f "$python_deb" Depends)
for d in python3-cffi "libcmdpaths$major (>= $version)" "python3:any"; do
  grep -qF "$d" <<<"$python_depends" || fail "python3-cmdpaths does not depend on $d: $python_depends"
done

field() { dpkg-deb -f "$(deb "$1")" "$2"; }
[ "$(field "libcmdpaths$major" Multi-Arch)" = same ] || fail "libcmdpaths$major is not Multi-Arch: same"
# The tools run on the build machine: a cross build's -dev package takes them from it.
for pkg in cmdpaths-tools "${gen_pkg[@]}"; do
  [ "$(field "$pkg" Multi-Arch)" = foreign ] || fail "$pkg is not Multi-Arch: foreign"
done
field libcmdpaths-dev Suggests | grep -qxF cmdpaths-gen ||
  fail "libcmdpaths-dev does not suggest cmdpaths-gen: $(field libcmdpaths-dev Suggests)"
# Dependencies on the target's own packages, with no architecture
# qualifier and none of the build machine's cross packages (libc6-arm64-cross).
for pkg in "${arch_pkgs[@]}"; do
  [ "$(field "$pkg" Architecture)" = "$arch" ] || fail "$pkg is of architecture $(field "$pkg" Architecture), not $arch"
  if grep -qE -e '-cross\b|:[a-z]' <<<"$(field "$pkg" Depends)"; then
    fail "$pkg depends on packages of the build machine: $(field "$pkg" Depends)"
  fi
done
for pkg in "libcmdpaths$major" cmdpaths-tools "${gen_pkg[@]}"; do
  field "$pkg" Depends | grep -qF "libc6 (>= " || fail "$pkg does not depend on libc6 (>= ...): $(field "$pkg" Depends)"
done
# The library needs the C library alone; the tools are C++ programs.
for pkg in cmdpaths-tools "${gen_pkg[@]}"; do
  field "$pkg" Depends | grep -qF "libstdc++6 (>= " ||
    fail "$pkg does not depend on libstdc++6 (>= ...): $(field "$pkg" Depends)"
done
if grep -qE 'libstdc\+\+|libgcc-s' <<<"$(field "libcmdpaths$major" Depends)"; then
  fail "libcmdpaths$major depends on more than the C library: $(field "libcmdpaths$major" Depends)"
fi
field libcmdpaths-dev Depends | grep -qF "libcmdpaths$major (= $version)" ||
  fail "libcmdpaths-dev does not depend on libcmdpaths$major (= $version)"
field cmdpaths-tools Depends | grep -qF "libcmdpaths$major (>= $version)" ||
  fail "cmdpaths-tools does not depend on libcmdpaths$major (>= $version): $(field cmdpaths-tools Depends)"

# Every binary the packages install, of the target's machine (class,
# byte order and machine as its C library has them), and hardened.
root=$scratch/root
for pkg in "${arch_pkgs[@]}"; do dpkg-deb -x "$(deb "$pkg")" "$root"; done
mapfile -t binaries < <(find "$root" -type f \( -perm -u+x -o -name '*.so*' \) -exec sh -c 'file -b "$1" | grep -q ^ELF' _ {} \; -print | sort)
# The library, cmdpaths and (natively) cmdpaths-gen.
least=$((2 + ${#gen_pkg[@]}))
((${#binaries[@]} >= least)) || fail "only ${#binaries[@]} binaries in the packages: ${binaries[*]}"
elf_kind() { readelf -h "$1" | grep -E '^ +(Class|Data|Machine):'; }
target_libc=/lib/$triplet/libc.so.6
! $cross || target_libc=/usr/$gnu_type/lib/libc.so.6
want=$(elf_kind "$target_libc")
for b in "${binaries[@]}"; do
  [ "$(elf_kind "$b")" = "$want" ] || fail "${b#"$root"} is not a binary of $arch: $(elf_kind "$b")"
done
hardening=()
if $cross; then
  hardening=(--target "$gnu_type")
elif [ "$arch" = amd64 ]; then
  hardening=(--cf-object "$(find "$root" -name cmd_paths.cpp.o)")
fi
bash "$(dirname "$0")/hardening_test.sh" "$scratch/hardening" "${hardening[@]}" "${binaries[@]}" >"$scratch/hardening.out" ||
  { cat "$scratch/hardening.out"; fail "the packages' binaries are not hardened"; }

# The packaged module imports under the distribution's python3 and reads
# the packaged library, which the loader finds by its SONAME (a library of
# the build machine only).
if ! $cross; then
  dpkg-deb -x "$python_deb" "$root"
  read -r components release < <(LD_LIBRARY_PATH="$root/usr/lib/$triplet" \
    PYTHONPATH="$root/usr/lib/python3/dist-packages" /usr/bin/python3 -c \
    'import cmdpaths, importlib.metadata as m; print(len(cmdpaths.Catalogue()), m.version("cmdpaths"))') ||
    fail "the packaged python module does not load the packaged library"
  ((components > 0)) || fail "the packaged python module finds $components components"
  [ "$release" = "$version" ] || fail "the packaged python module's metadata gives release $release"
fi

# cmdpaths.pc with plain paths: pkg-config drops the system include folder.
pc_dir=$root/usr/lib/$triplet/pkgconfig
[ "$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=libdir cmdpaths)" = "/usr/lib/$triplet" ] ||
  fail "cmdpaths.pc: libdir is $(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=libdir cmdpaths)"
[ -z "$(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags cmdpaths)" ] ||
  fail "cmdpaths.pc: --cflags gives $(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags cmdpaths)"

# A downstream package of examples/host, built against the packages'
# files: dpkg-shlibdeps finds libcmdpaths in the unpacked libcmdpaths0
# (with its control files, the symbols file among them). Cross-built,
# the target's C library comes from Debian's cross packages.
down=$scratch/downstream
mkdir -p "$down/debian/host-example/usr/bin" "$scratch/libpkg"
dpkg-deb -R "$(deb "libcmdpaths$major")" "$scratch/libpkg"
[ -f "$scratch/libpkg/DEBIAN/symbols" ] || fail "libcmdpaths$major has no symbols file"
# The symbols file alone: without it dpkg-shlibdeps finds no dependency.
rm -f "$scratch/libpkg/DEBIAN/shlibs"
printf 'Source: host-example\n\nPackage: host-example\nArchitecture: any\nDepends: ${shlibs:Depends}\n' \
  >"$down/debian/control"
flags=$(PKG_CONFIG_SYSROOT_DIR="$root" PKG_CONFIG_LIBDIR="$pc_dir" pkg-config --cflags --libs cmdpaths)
compiler=(cc) target_libs=()
! $cross || compiler=(clang --target="$gnu_type" -fuse-ld=bfd) target_libs=(-l"/usr/$gnu_type/lib")
"${compiler[@]}" -std=c11 -Wall -Werror "$src/examples/host/host.c" $flags -I"$root/usr/include" -L"$root/usr/lib/$triplet" \
   -o "$down/debian/host-example/usr/bin/host"
(cd "$down" && DEB_HOST_ARCH=$arch dpkg-shlibdeps -S"$scratch/libpkg" -l"$scratch/libpkg/usr/lib/$triplet" "${target_libs[@]}" \
   -O debian/host-example/usr/bin/host) >"$scratch/shlibdeps.log" 2>&1 || { cat "$scratch/shlibdeps.log"; fail dpkg-shlibdeps; }
# The release that brought the newest function the host calls (host.c:
# find_comp_name_from_index and the table last_component_idx).
since=$(awk '$1 ~ /^find_comp_name_from_index@/ { print $2 }' "$scratch/libpkg/DEBIAN/symbols")
[ -n "$since" ] || fail "the symbols file has no find_comp_name_from_index"
grep -q "^shlibs:Depends=.*libcmdpaths$major (>= $since)" "$scratch/shlibdeps.log" ||
  { cat "$scratch/shlibdeps.log"; fail "the downstream host does not get libcmdpaths$major (>= $since)"; }
echo "packages of $arch built, lintian clean, hardened; the downstream host depends on libcmdpaths$major (>= $since)"
