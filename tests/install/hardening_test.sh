#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# hardening_test.sh SCRATCH [--nofortify] [--cf-object OBJECT] BINARY...
# hardening_test.sh SCRATCH --target TRIPLE BINARY...
# hardening-check on every BINARY: PIE, stack protector, _FORTIFY_SOURCE
# (not with --nofortify), RELRO and BIND_NOW. Control-flow protection is
# checked on OBJECT, one of the project's own objects, instead: Debian 12's
# C start files (crt1.o, crti.o) carry no CET mark, so the linker leaves it
# off every program linked here whatever its own objects hold. A binary
# built without any of it must fail, so that the check is seen to fail.
# hardening-check reads binaries of the build machine only: binaries of
# another machine (--target, built by clang --target=TRIPLE) are read with
# readelf for the same marks but _FORTIFY_SOURCE, whose judging takes
# hardening-check's knowledge of the C library.
set -euo pipefail
scratch=$1; shift
options=(--nocfprotection) cf_object= target=
while (($#)); do
  case $1 in
    --nofortify) options+=(--nofortify); shift ;;
    --cf-object) cf_object=$2; shift 2 ;;
    --target) target=$2; shift 2 ;;
    *) break ;;
  esac
done
fail() { echo "FAILED: $*"; exit 1; }
mkdir -p "$scratch"
echo 'int main(int c, char **v) { char b[64]; __builtin_strcpy(b, v[c - 1]); return b[1]; }' >"$scratch/soft.c"

# What a binary of another machine lacks: nothing printed when it has it all.
lacks() {
  local dynamic segments symbols
  dynamic=$(readelf -dW "$1") segments=$(readelf -lW "$1") symbols=$(readelf --dyn-syms -W "$1")
  grep -q GNU_RELRO <<<"$segments" || echo "$1: no RELRO"
  grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || echo "$1: no BIND_NOW"
  # A program (not a library, which has a SONAME) is position-independent.
  grep -q '(SONAME)' <<<"$dynamic" || grep -qE '\(FLAGS_1\).*PIE' <<<"$dynamic" || echo "$1: not PIE"
  grep -qE ' __stack_chk_fail(@|$)' <<<"$symbols" || echo "$1: no stack protector"
}
if [ -n "$target" ]; then
  for b in "$@"; do lacks "$b"; done >"$scratch/hardening.log"
  [ ! -s "$scratch/hardening.log" ] || { cat "$scratch/hardening.log"; fail "the binaries of $target are not hardened"; }
  clang --target="$target" -fuse-ld=bfd -O2 -no-pie -fno-pie -fno-stack-protector -Wl,-z,lazy -Wl,-z,norelro \
    "$scratch/soft.c" -o "$scratch/soft"
  [ "$(lacks "$scratch/soft" | wc -l)" = 4 ] || fail "the check passes marks of a binary built without hardening: $(lacks "$scratch/soft")"
  echo "hardened (but _FORTIFY_SOURCE, unchecked): $*"
  exit 0
fi
hardening-check "${options[@]}" "$@" >"$scratch/hardening.log" 2>&1 ||
  { cat "$scratch/hardening.log"; fail "hardening-check"; }
if [ -n "$cf_object" ]; then
  readelf -n "$cf_object" | grep -q 'x86 feature: IBT, SHSTK' || fail "$cf_object is built without -fcf-protection"
fi
cc -O2 -fno-stack-protector -U_FORTIFY_SOURCE -Wl,-z,lazy -Wl,-z,norelro "$scratch/soft.c" -o "$scratch/soft"
if hardening-check "${options[@]}" "$scratch/soft" >/dev/null 2>&1; then
  fail "hardening-check passes a binary built without hardening"
fi
echo "hardened: $*"
