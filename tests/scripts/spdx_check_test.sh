#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# spdx_check_test.sh SOURCE_DIR SCRATCH: scripts/spdx-check refuses a tree
# with a source file that lacks the line (naming it, exit 1), passes one
# whose sources all carry it, and passes the project's own tree.
set -uo pipefail
src=$1 scratch=$2
check=$src/scripts/spdx-check
rm -rf "$scratch" && mkdir -p "$scratch/tree/scripts" || exit 1
fail() { echo "FAIL: $*"; exit 1; }

cd "$scratch/tree"
printf '// SPDX-License-Identifier: Apache-2.0\nint a;\n' > good.cpp
printf '#!/bin/sh\n# SPDX-License-Identifier: Apache-2.0\n' > scripts/tool
printf 'int b;\n' > bad.c
printf 'no line\n' > notes.md
out=$("$check" . 2>&1); status=$?
[ "$status" -eq 1 ] || fail "a tree with bad.c: exit $status, expected 1"
[ "$out" = "./bad.c: no SPDX-License-Identifier: Apache-2.0 line at the top" ] ||
  fail "a tree with bad.c printed: $out"
rm bad.c
out=$("$check" . 2>&1) || fail "a tree whose sources carry the line: $out"

out=$("$check" "$src" 2>&1) || fail "the project's sources: $out"
echo "ok"
