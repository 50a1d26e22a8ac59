#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# scripts/bootstrap: the README names every package that it installs, and it
# prints one line a step with apt-get's output in its log, also when
# apt-get fails. apt-get and dpkg-query are stand-ins here that report
# every package missing and print a flood of progress lines, and npm one
# that prints a line; the script runs from a copy of its folder beside the
# browser tests' lock file, so that it always installs their packages and
# never writes into the source tree.
#   bootstrap_test.sh SOURCE_DIR WORK_DIR
set -uo pipefail
src=$1 work=$2
failures=0
fail() { echo "$*"; failures=$((failures + 1)); }

mapfile -t packages < <("$src/scripts/bootstrap" --list)
((${#packages[@]} > 0)) || fail "bootstrap --list prints no package"
for p in "${packages[@]}"; do
  word=$(sed 's/[.+]/\\&/g' <<<"$p")
  grep -qE "(^|[ (])${word}([ ,.)]|$)" "$src/README.md" || fail "README.md does not name $p"
done

rm -rf "$work" && mkdir -p "$work/bin"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
i=0
while [ $i -lt 300 ]; do echo "Unpacking package $i ..."; i=$((i + 1)); done
[ -z "${APT_FAILS:-}" ] || { echo "E: Unable to locate package"; exit 100; }
exit 0
STUB
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
printf '#!/bin/sh\nmkdir -p tests/browser/node_modules && echo "added 1 package"\n' >"$work/bin/npm"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/node"
chmod +x "$work/bin/"*
mkdir -p "$work/tree/scripts" "$work/tree/tests/browser"
cp "$src/scripts/bootstrap" "$work/tree/scripts/"
cp "$src/tests/browser/package.json" "$src/tests/browser/package-lock.json" "$work/tree/tests/browser/"

out=$(PATH="$work/bin:$PATH" CMDPATHS_BOOTSTRAP_LOG="$work/ok.log" "$work/tree/scripts/bootstrap"); rc=$?
[ $rc -eq 0 ] || fail "bootstrap exit $rc with a working apt-get"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 3 ] || fail "bootstrap printed more than one line a step:"$'\n'"$out"
[ "$(grep -c Unpacking "$work/ok.log")" -eq 600 ] || fail "the log lacks apt-get's output"

out=$(PATH="$work/bin:$PATH" APT_FAILS=1 CMDPATHS_BOOTSTRAP_LOG="$work/failed.log" "$work/tree/scripts/bootstrap"); rc=$?
[ $rc -eq 1 ] || fail "bootstrap exit $rc with a failing apt-get"
grep -q "^bootstrap: failed: updating the package lists (log: $work/failed.log); the whole output is in $work/failed.log:" <<<"$out" ||
  fail "no line naming the failed step and its log:"$'\n'"$out"
grep -q "E: Unable to locate package" <<<"$out" || fail "the end of the log is not shown"

((failures == 0)) && echo "bootstrap: README and output as expected"
((failures == 0))
