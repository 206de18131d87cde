#!/usr/bin/env bash
# Runs one test program as many copies at once, to shake out hangs and races that a single run
# rarely meets (a thread pool whose threads all wait, a lock taken in the wrong order).
#   scripts/stress.sh [--copies N] [--rounds R] [--timeout SECONDS] PROGRAM [GTEST ARGS...]
# Every copy must pass within the time limit (default 300 s); a copy that hangs is killed,
# counted as failed, and its last output lines are shown. Exits non-zero when any copy failed.
set -euo pipefail

copies=32
rounds=1
limit=300
while (($# > 0)); do
  case "$1" in
    --copies) copies=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --timeout) limit=$2; shift 2 ;;
    --) shift; break ;;
    -*) echo "stress.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
if (($# == 0)); then
  echo "usage: stress.sh [--copies N] [--rounds R] [--timeout SECONDS] PROGRAM [GTEST ARGS...]" >&2
  exit 2
fi
program=$1
shift
if [[ ! -x "$program" ]]; then
  echo "stress.sh: $program is not an executable test program" >&2
  exit 2
fi

logs=$(mktemp -d "${TMPDIR:-/tmp}/stress.XXXXXXXX")
trap 'rm -rf -- "$logs"' EXIT

failed=0
hung=0
for ((round = 1; round <= rounds; ++round)); do
  pids=()
  for ((copy = 1; copy <= copies; ++copy)); do
    # The copy's own process group, so that a hung copy is killed with everything it started.
    setsid timeout --kill-after=10 "$limit" "$program" "$@" >"$logs/$round.$copy.log" 2>&1 &
    pids+=("$!")
  done
  for ((copy = 1; copy <= copies; ++copy)); do
    rc=0
    wait "${pids[copy - 1]}" || rc=$?
    if ((rc != 0)); then
      failed=$((failed + 1))
      if ((rc == 124 || rc == 137)); then
        hung=$((hung + 1))
        echo "stress.sh: round $round, copy $copy did not finish within $limit s; what it said:" >&2
      else
        echo "stress.sh: round $round, copy $copy failed (exit status $rc); what it said:" >&2
      fi
      # The test framework's own account of what failed, else the end of the output.
      if grep -q -e ': Failure$' -e '^\[  FAILED  \]' "$logs/$round.$copy.log"; then
        grep -A 8 -e ': Failure$' "$logs/$round.$copy.log" | head -n 60 | sed 's/^/    /' >&2
        grep -e '^\[  FAILED  \]' "$logs/$round.$copy.log" | sort -u | sed 's/^/    /' >&2
      else
        tail -n 25 "$logs/$round.$copy.log" | sed 's/^/    /' >&2
      fi
    fi
  done
done

total=$((copies * rounds))
echo "stress.sh: $(basename -- "$program"): $((total - failed)) of $total copies passed ($hung hung)"
((failed == 0))
