#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# hardening_test.sh SCRATCH [--nofortify] [--cf-object OBJECT] BINARY...
# hardening-check on every BINARY: PIE, stack protector, _FORTIFY_SOURCE
# (not with --nofortify), RELRO and BIND_NOW. Control-flow protection is
# checked on OBJECT, one of the project's own objects, instead: Debian 12's
# C start files (crt1.o, crti.o) carry no CET mark, so the linker leaves it
# off every program linked here whatever its own objects hold. A binary
# built without any of it must fail, so that the check is seen to fail.
set -euo pipefail
scratch=$1; shift
options=(--nocfprotection) cf_object=
while (($#)); do
  case $1 in
    --nofortify) options+=(--nofortify); shift ;;
    --cf-object) cf_object=$2; shift 2 ;;
    *) break ;;
  esac
done
fail() { echo "FAILED: $*"; exit 1; }
mkdir -p "$scratch"
hardening-check "${options[@]}" "$@" >"$scratch/hardening.log" 2>&1 ||
  { cat "$scratch/hardening.log"; fail "hardening-check"; }
if [ -n "$cf_object" ]; then
  readelf -n "$cf_object" | grep -q 'x86 feature: IBT, SHSTK' || fail "$cf_object is built without -fcf-protection"
fi
echo 'int main(int c, char **v) { char b[64]; __builtin_strcpy(b, v[c - 1]); return b[1]; }' >"$scratch/soft.c"
cc -O2 -fno-stack-protector -U_FORTIFY_SOURCE -Wl,-z,lazy -Wl,-z,norelro "$scratch/soft.c" -o "$scratch/soft"
if hardening-check "${options[@]}" "$scratch/soft" >/dev/null 2>&1; then
  fail "hardening-check passes a binary built without hardening"
fi
echo "hardened: $*"
