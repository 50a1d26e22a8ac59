#!/usr/bin/env bash
# packages_test.sh BUILD_DIR SCRATCH VERSION ARCH GEN
# Makes the Debian packages of BUILD_DIR with cpack and checks what each one
# holds: the runtime only the library, -dev the headers and build files,
# tools the programs and man pages; -dev and tools need the same runtime.
# All are of Debian architecture ARCH. GEN is ON when the build installs
# its own cmdpaths-gen.
set -euo pipefail
build=$1 scratch=$2 version=$3 arch=$4 gen=$5
major=${version%%.*}
rm -rf "$scratch"
mkdir -p "$scratch"
fail() { echo "FAILED: $*"; exit 1; }
(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch") >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log"; fail cpack; }

# Files (not folders) of a package, one a line, "./usr/" removed.
files() { dpkg-deb -c "$scratch/$1_${version}_$arch.deb" \
            | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | sort; }
# expect PACKAGE PATTERN... [-- OPTIONAL...]: every PATTERN matches a file,
# and every file matches a PATTERN or an OPTIONAL one.
expect() {
  local pkg=$1; shift
  local have; have=$(files "$pkg") || fail "no package $pkg"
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
depends() { dpkg-deb -f "$scratch/$1_${version}_$arch.deb" Depends; }
for deb in "$scratch"/*.deb; do
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$deb is not of architecture $arch"
done

expect "libcmdpaths$major" "lib/(.*/)?libcmdpaths\.so\.$major" "lib/(.*/)?libcmdpaths\.so\.$version"
expect libcmdpaths-dev include/cmdpaths/cmd_paths.h include/cmdpaths/cmd_paths_types.h \
  "lib/(.*/)?libcmdpaths\.so" "lib/(.*/)?pkgconfig/cmdpaths\.pc" \
  "lib/(.*/)?cmake/cmdpaths/cmdpathsConfig\.cmake" "lib/(.*/)?cmake/cmdpaths/cmdpathsConfigVersion\.cmake" \
  "lib/(.*/)?cmake/cmdpaths/cmdpaths-targets(-[a-z]+)?\.cmake" \
  "lib/(.*/)?cmake/cmdpaths/CmdPaths[A-Za-z]+\.cmake" "lib/(.*/)?cmake/cmdpaths/libcmdpaths\.map" \
  "lib/(.*/)?cmdpaths/objects-[A-Za-z]+/cmdpaths_lookups/(cmd_paths|own_data)\.cpp\.o"
# The tools' package also takes what the tools bring along (completions).
generator=()
[ "$gen" != ON ] || generator=(bin/cmdpaths-gen share/man/man1/cmdpaths-gen\.1
                               "lib/(.*/)?cmake/cmdpaths/cmdpaths-gen-targets(-[a-z]+)?\.cmake")
expect cmdpaths-tools bin/cmdpaths bin/cmdpaths-read share/man/man1/cmdpaths\.1 "${generator[@]}" \
  share/man/man5/cmdpaths-definitions\.5 -- "share/bash-completion/.*"
for pkg in libcmdpaths-dev cmdpaths-tools; do
  depends "$pkg" | grep -qF "libcmdpaths$major (= $version)" || fail "$pkg does not depend on libcmdpaths$major (= $version)"
done
echo "packages hold their files"
