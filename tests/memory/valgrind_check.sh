#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs each command line given (one argument each, split on spaces) under
# valgrind memcheck. A run passes when the program exits 0 with no memcheck
# error and no lost block; one that cannot be started, exits with another
# status or dies of a signal fails. With --tool-runs TOOL the commands are
# runs of the cmdpaths tool TOOL, and the only blocks still reachable at
# exit may be the library's: one shared path buffer of 40000 bytes and one
# sizing array of 4 bytes a component (as many as "TOOL components" lists).
#   valgrind_check.sh VALGRIND [--tool-runs TOOL] "CMD ARGS..."...
set -uo pipefail
valgrind=$1; shift
allowed=()
if [ "${1:-}" = --tool-runs ]; then
  tool=$2; shift 2
  components=$("$tool" components | tail -n +2 | wc -l) || { echo "$tool components: failed"; exit 1; }
  if [ "$components" -lt 1 ]; then echo "$tool components: lists no component"; exit 1; fi
  allowed=(40000 $((4 * components)))
fi
[ $# -gt 0 ] || { echo "no command to run"; exit 1; }
status=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for line in "$@"; do
  read -r -a cmd <<<"$line"
  : >"$log"
  "$valgrind" -q --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
              --errors-for-leak-kinds=definite,indirect,possible --log-file="$log" \
              "${cmd[@]}" >/dev/null 2>&1 </dev/null
  rc=$?
  if [ $rc -eq 99 ] || grep -q 'ERROR SUMMARY: [1-9]' "$log"; then
    echo "$line: memcheck errors"; cat "$log"; status=1; continue
  fi
  if [ $rc -ne 0 ]; then
    echo "$line: exit $rc, expected 0"; cat "$log"; status=1; continue
  fi
  if ((${#allowed[@]})); then
    # Each loss record of blocks still reachable: one block of an allowed
    # size, each size once.
    others=$(awk -v sizes="${allowed[*]}" '
      BEGIN { n = split(sizes, s, " "); for (i = 1; i <= n; ++i) left[s[i]]++ }
      /bytes in .* blocks? (is|are) still reachable in loss record/ {
        line = $0; sub(/^==[0-9]+== /, "", line)
        bytes = $2; gsub(/,/, "", bytes); blocks = $5; gsub(/,/, "", blocks)
        if (blocks == 1 && left[bytes] > 0) left[bytes]--; else print line
      }' "$log")
    if [ -n "$others" ]; then
      echo "$line: blocks left other than one path buffer (40000 bytes) and one sizing array (${allowed[1]} bytes):"
      echo "$others"; status=1; continue
    fi
  fi
  echo "$line: exit 0, clean"
done
exit $status
