#!/usr/bin/env bash
# Runs each command line given (one argument each, split on spaces) under
# valgrind memcheck: no error and no lost block. With --tool-runs the
# commands are runs of the cmdpaths tool, whose only blocks left at exit
# must be the library's sizing array and shared path buffer.
#   valgrind_check.sh VALGRIND [--tool-runs] "CMD ARGS..."...
set -uo pipefail
valgrind=$1; shift
tool_runs=0
if [ "${1:-}" = --tool-runs ]; then tool_runs=1; shift; fi
status=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for line in "$@"; do
  read -r -a cmd <<<"$line"
  "$valgrind" -q --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
              --errors-for-leak-kinds=definite,indirect,possible --log-file="$log" \
              "${cmd[@]}" >/dev/null 2>&1 </dev/null
  rc=$?
  if [ $rc -eq 99 ] || grep -q 'ERROR SUMMARY: [1-9]' "$log"; then
    echo "$line: memcheck errors"; cat "$log"; status=1; continue
  fi
  if [ $tool_runs -eq 1 ]; then
    # Every block still reachable was made by the sizing or the path buffer.
    others=$(awk '/still reachable in loss record/ { if (rec != "" && rec !~ /cmd_paths_table_sizing|shared_path_buf/) print rec; rec = $0; next }
                  rec != "" { rec = rec "\n" $0 }
                  END { if (rec != "" && rec !~ /cmd_paths_table_sizing|shared_path_buf/) print rec }' "$log")
    if [ -n "$others" ]; then
      echo "$line: blocks left other than the sizing array and the path buffer"; echo "$others"; status=1
    fi
  fi
  echo "$line: exit $rc, clean"
done
exit $status
