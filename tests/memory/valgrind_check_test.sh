#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# valgrind_check.sh fed passing and failing programs: each must get the
# verdict written here.
#   valgrind_check_test.sh VALGRIND CHECK SUBJECT
set -uo pipefail
valgrind=$1 check=$2 subject=$3
failures=0
expect() {
  local want=$1; shift
  local out rc
  out=$(bash "$check" "$valgrind" "$@" 2>&1); rc=$?
  if { [ "$want" = pass ] && [ $rc -ne 0 ]; } || { [ "$want" = fail ] && [ $rc -eq 0 ]; }; then
    echo "expected $want, got exit $rc: $*"; echo "$out"; failures=$((failures + 1))
  fi
}
expect pass "$subject clean"
expect fail "$subject abort"
expect fail "$subject missing-exit"
expect fail "${subject}-that-does-not-exist"
expect fail "$subject leak"
expect fail "$subject invalid"
expect fail "$subject clean" "$subject abort"
expect pass --tool-runs "$subject" "$subject keep 40000 8"
expect pass --tool-runs "$subject" "$subject keep 8"
expect fail --tool-runs "$subject" "$subject keep 40000 12"
expect fail --tool-runs "$subject" "$subject keep 40000 40000"
expect fail --tool-runs "$subject" "$subject keep 40000 8 8"
expect fail --tool-runs "$subject-that-does-not-exist" "$subject clean"
if [ $failures -eq 0 ]; then echo "every verdict as expected"; fi
[ $failures -eq 0 ]
