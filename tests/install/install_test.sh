#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# install_test.sh BUILD_DIR SOURCE_DIR SCRATCH CC CXX VERSION [TOOLCHAIN GEN EMULATOR...]
# Installs BUILD_DIR into SCRATCH/prefix, then builds and runs what a user of
# the installed copy builds: examples/own_catalogue and examples/host through
# the CMake package, examples/host through pkg-config, and the installed tools.
# A cross build gives its toolchain file, the build machine's cmdpaths-gen
# and the emulator that runs the target's programs.
set -euo pipefail
build=$1 src=$2 scratch=$3 cc=$4 cxx=$5 version=$6
toolchain=${7:-} gen=${8:-}
emulator=("${@:9}")
cross=()
if [ -n "$toolchain" ]; then
  cross=(--toolchain "$toolchain" -DCMDPATHS_GEN="$gen")
fi
rm -rf "$scratch"
mkdir -p "$scratch"
prefix=$scratch/prefix
fail() { echo "FAILED: $*"; exit 1; }
quiet() { "$@" >"$scratch/step.log" 2>&1 || { cat "$scratch/step.log"; fail "$*"; }; }

quiet cmake --install "$build" --prefix "$prefix"
cross+=(-Dcmdpaths_DIR="$(dirname "$(find "$prefix" -name cmdpathsConfig.cmake)")")
lib=$(find "$prefix" -name "libcmdpaths.so.$version" -type f)
[ -n "$lib" ] || fail "no libcmdpaths.so.$version installed"
libdir=$(dirname "$lib")
soname=$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "libcmdpaths.so.${version%%.*}" ] || fail "SONAME is '$soname'"
[ "$(readlink "$libdir/libcmdpaths.so")" = "$soname" ] || fail "libcmdpaths.so does not link to $soname"
[ -f "$prefix/include/cmdpaths/cmd_paths.h" ] || fail "no include/cmdpaths/cmd_paths.h"
# The GNU folders: the library in the libdir the build was configured with.
[ "$libdir" = "$prefix/$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")" ] ||
  fail "the library is in $libdir"
# Everything below runs against the copy just installed, never a system
# one: a build configured for /usr (a package build) installs its tools
# without a RUNPATH, and the loader would otherwise take an installed
# libcmdpaths0 (or find none).
export LD_LIBRARY_PATH=$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}

# The example, a C project: a library of its own two-unit catalogue with a
# SONAME of its own, and its host.
quiet cmake -S "$src/examples/own_catalogue" -B "$scratch/example" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" "${cross[@]}"
quiet cmake --build "$scratch/example"
expected="psu_monitor is component 3
fan speed: /configure/fan@/speed/speed
speed 2: high
psu watts: /__readonly__/TABLE_psu/ROW_psu/watts
watts is cid 2 attr 0x30030001 of component 3"
out=$(LD_LIBRARY_PATH="$scratch/example" "${emulator[@]}" "$scratch/example/fan_host")
[ "$out" = "$expected" ] || fail "fan_host printed:
$out"
# The installed tool answers from the example's library, read as a file, as
# the library answered its host; a file that is not a catalogue is refused.
tool() { "${emulator[@]}" "$prefix/bin/cmdpaths" --library "$scratch/example/libfan_paths.so" "$@"; }
from_file="psu_monitor is component $(tool components --json | grep -o '"number":[0-9]*,"name":"psu_monitor"' | grep -o '[0-9]*' | head -1)
fan speed: $(tool path 1 0x02020001 | sed -n 's/^path  *//p')
speed 2: $(tool enum 1 0x02020001 2)
psu watts: $(tool path 2 0x30030001 --kind ro | sed -n 's/^path  *//p')
$(tool find --exact /__readonly__/TABLE_psu/ROW_psu/watts | awk 'NR == 2 { print "watts is cid " $4 " attr " $5 " of component " $1 }')"
[ "$from_file" = "$expected" ] || fail "cmdpaths --library libfan_paths.so answered:
$from_file"
quiet tool check
if refused=$("${emulator[@]}" "$prefix/bin/cmdpaths" --library "$scratch/example/fan_host" components 2>&1); then
  fail "cmdpaths --library fan_host answered: $refused"
fi
[ "$refused" = "cmdpaths components: --library '$scratch/example/fan_host': the library exports no comp_info_table_def: not a libcmdpaths library" ] ||
  fail "cmdpaths --library fan_host said: $refused"

# Built with flags that turn position-independent code off (as a
# distribution's or a user's CFLAGS may), the catalogue library is still
# position-independent: it links, with no text relocations.
quiet cmake -S "$src/examples/own_catalogue" -B "$scratch/no-pie" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_FLAGS=-fno-pie -DCMAKE_CXX_FLAGS=-fno-pie \
      "${cross[@]}"
quiet cmake --build "$scratch/no-pie"
if readelf -d "$scratch/no-pie/libfan_paths.so" | grep -q TEXTREL; then
  fail "libfan_paths.so built with -fno-pie has text relocations"
fi

# The example's Makefile: the same library and host without CMake, through
# cmdpaths-gen and cmdpaths-catalogue.pc; the host answers as before.
if [ -z "$toolchain" ]; then
  cp -r "$src/examples/own_catalogue" "$scratch/make"
  quiet env PKG_CONFIG_PATH="$libdir/pkgconfig" make -C "$scratch/make" CC="$cc" CXX="$cxx" \
        CMDPATHS_GEN="$prefix/bin/cmdpaths-gen"
  out=$(LD_LIBRARY_PATH="$scratch/make" "$scratch/make/fan_host")
  [ "$out" = "$expected" ] || fail "fan_host built by the Makefile printed:
$out"
  [ "$(readelf -d "$scratch/make/libfan_paths.so.1" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')" = libfan_paths.so.1 ] ||
    fail "the Makefile's libfan_paths.so.1 has no SONAME libfan_paths.so.1"
  [ "$(nm -D --defined-only "$scratch/make/libfan_paths.so.1" | awk '{ print $2, $3 }')" = \
    "$(nm -D --defined-only "$scratch/example/libfan_paths.so.1" | awk '{ print $2, $3 }')" ] ||
    fail "the Makefile's libfan_paths.so.1 exports other names than the CMake-built one"
  needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
  [ "$(needed "$scratch/make/libfan_paths.so.1")" = "$(needed "$scratch/example/libfan_paths.so.1")" ] ||
    fail "the Makefile's libfan_paths.so.1 needs $(needed "$scratch/make/libfan_paths.so.1" | tr '\n' ' ')"
fi

# A program that links two catalogue libraries would get each name from
# whichever the loader finds first: CMake refuses to generate it.
mkdir -p "$scratch/two"
printf '%s\n' "cmake_minimum_required(VERSION 3.16)" "project(two LANGUAGES C)" \
  "find_package(cmdpaths CONFIG REQUIRED)" \
  "cmdpaths_add_library(fan_paths DEFINITIONS $src/examples/own_catalogue/catalogue)" \
  "add_executable(two_catalogues $src/examples/own_catalogue/fan_host.c)" \
  "target_link_libraries(two_catalogues PRIVATE fan_paths cmdpaths::cmdpaths)" >"$scratch/two/CMakeLists.txt"
if cmake -S "$scratch/two" -B "$scratch/two/build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" \
     -DCMAKE_CXX_COMPILER="$cxx" "${cross[@]}" >"$scratch/step.log" 2>&1; then
  fail "a program linking two catalogue libraries was generated"
fi
tr -s ' \n' '  ' <"$scratch/step.log" | grep -qE 'CMDPATHS_CATALOGUE .*(not agree|not match).*"two_catalogues"' ||
  { cat "$scratch/step.log"; fail "no message for a program linking two catalogue libraries"; }

soname=$(readelf -d "$scratch/example/libfan_paths.so.1.4.0" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libfan_paths.so.1 ] || fail "libfan_paths.so.1.4.0 has SONAME '$soname'"
# Only the interface is exported from the example's library, as from libcmdpaths.
extra=$(nm -D --defined-only "$scratch/example/libfan_paths.so.1" | awk '$2 != "A" { sub(/@.*/, "", $3); print $3 }' \
        | grep -v -e '^cmd_' -e '^comp_info_table_def$' -e '^component_idx_2_name$' \
                  -e '^last_component_idx$' -e '^find_comp_' -e '_command_info_table$' \
                  -e '^cmdpaths_find_path$' -e '^cmdpaths_set_output$' || true)
[ -z "$extra" ] || fail "libfan_paths.so exports $extra"

# The list of sources follows registry.yaml: a unit added to a built copy
# is built on the next build, and a row the build cannot read stops it with
# a message naming the registry.
cp -r "$src/examples/own_catalogue" "$scratch/grown"
quiet cmake -S "$scratch/grown" -B "$scratch/grown/build" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" "${cross[@]}"
quiet cmake --build "$scratch/grown/build"
echo "  - [4, led_panel, unit]" >>"$scratch/grown/catalogue/registry.yaml"
sed 's/unit: fan_tray/unit: led_panel/' "$src/examples/own_catalogue/catalogue/fan_tray.yaml" \
    >"$scratch/grown/catalogue/led_panel.yaml"
quiet cmake --build "$scratch/grown/build"
nm -D --defined-only "$scratch/grown/build/libfan_paths.so" | grep -q ' led_panel_command_info_table$' ||
  fail "the unit added to registry.yaml is not in the rebuilt library"
sed -i 's/^  - \[4, led_panel, unit\]$/  - - 4\n    - led_panel\n    - unit/' "$scratch/grown/catalogue/registry.yaml"
if cmake --build "$scratch/grown/build" >"$scratch/step.log" 2>&1; then
  fail "a registry row in block form went unnoticed"
fi
grep -qF "grown/catalogue/registry.yaml: error: the build reads each component row as \`- [number, name, kind]\` on a line of its own" "$scratch/step.log" ||
  { cat "$scratch/step.log"; fail "no message for the registry row in block form"; }

# The CMake package without the compiler (libcmdpaths-dev without the
# package cmdpaths-gen) stops a catalogue's build at configure time, naming
# the package to install.
if [ -z "$gen" ]; then
  mv "$prefix/share/cmdpaths/cmake" "$scratch/gen-cmake"
  if cmake -S "$src/examples/own_catalogue" -B "$scratch/no-gen" -DCMAKE_PREFIX_PATH="$prefix" \
       -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >"$scratch/step.log" 2>&1; then
    fail "a catalogue configured without the compiler's CMake file"
  fi
  # CMake breaks a message's lines to its own width.
  tr -s ' \n' '  ' <"$scratch/step.log" |
    grep -qF "building a catalogue needs the catalogue compiler cmdpaths-gen (package cmdpaths-gen)" ||
    { cat "$scratch/step.log"; fail "no message naming the package cmdpaths-gen"; }
  mv "$scratch/gen-cmake" "$prefix/share/cmdpaths/cmake"
fi

# examples/host against the bundled catalogue: through the CMake package's
# cmdpaths::cmdpaths, and through pkg-config.
quiet cmake -S "$src/examples/host" -B "$scratch/host" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc" \
      "${cross[@]}"
quiet cmake --build "$scratch/host"
flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs cmdpaths) || fail "pkg-config cmdpaths"
target=()
[ -z "$toolchain" ] || target=(--target="$(sed -n 's/^set(CMDPATHS_TRIPLE \(.*\))$/\1/p' "$toolchain")" -fuse-ld=bfd)
quiet "$cc" "${target[@]}" -std=c11 -Wall -Werror "$src/examples/host/host.c" -o "$scratch/host/pkg-config-host" $flags
for host in "$scratch/host/host" "$scratch/host/pkg-config-host"; do
  out=$(LD_LIBRARY_PATH="$libdir" "${emulator[@]}" "$host") || fail "$host: $out"
  [[ $out =~ ^([0-9]+)\ of\ ([0-9]+)\ components\ named$ ]] && [ "${BASH_REMATCH[1]}" = "${BASH_REMATCH[2]}" ] ||
    fail "$host printed: $out"
done

# The installed tools, which find the library beside them (through their
# RUNPATH outside the system's folders, through LD_LIBRARY_PATH for a build
# configured for /usr, as a package build is). --version names
# the library the tool runs with and its catalogue's digest. A build that
# takes its generator from elsewhere (cross) installs none, nor its page,
# the page of its input or the CMake file that imports it.
tool=("${emulator[@]}" "$prefix/bin/cmdpaths")
out=$("${tool[@]}" --version) || fail "cmdpaths --version"
[[ $out =~ ^"cmdpaths $version
library $version $(realpath "$lib")
catalogue sha256:"[0-9a-f]{64}$ ]] || fail "cmdpaths --version printed:
$out"
wanted=(man1/cmdpaths.1 man3/libcmdpaths.3 man3/cmd_path_get.3 man3/cmd_sr_add_attr.3)
gen_files=(bin/cmdpaths-gen share/man/man1/cmdpaths-gen.1 share/man/man5/cmdpaths-definitions.5 share/cmdpaths/cmake)
if [ -z "$gen" ]; then
  [ "$("$prefix/bin/cmdpaths-gen" --version)" = "cmdpaths-gen $version" ] || fail "cmdpaths-gen --version"
  wanted+=(man1/cmdpaths-gen.1 man5/cmdpaths-definitions.5)
else
  for f in "${gen_files[@]}"; do
    [ ! -e "$prefix/$f" ] || fail "a build with CMDPATHS_GEN installs $f"
  done
fi
quiet "${tool[@]}" check
# diff runs cmdpaths-read from the libexec folder, which an emulated tool
# cannot start.
[ ! -e "$prefix/bin/cmdpaths-read" ] || fail "cmdpaths-read is on PATH"
[ ${#emulator[@]} -gt 0 ] || quiet "${tool[@]}" diff "$lib" "$lib"
# Every man page, with the release and a date in .TH.
pages=$(cd "$prefix/share/man" && ls man*/*.[0-9])
for page in "${wanted[@]}"; do
  grep -qxF "$page" <<<"$pages" || fail "no man page $page"
done
for page in $pages; do
  f=$prefix/share/man/$page
  if head -1 "$f" | grep -q '^\.so '; then continue; fi
  head -1 "$f" | grep -qE "^\.TH [A-Z_-]+ [0-9] \"[0-9]{4}-[0-9]{2}-[0-9]{2}\" \"libcmdpaths $version\" " ||
    fail "$page: $(head -1 "$f")"
  warnings=$(cd "$prefix/share/man" && LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -l "$f" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "$page: $warnings"
done
echo "installed, example and pkg-config host built and run"
