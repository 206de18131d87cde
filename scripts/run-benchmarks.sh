#!/usr/bin/env bash
# Builds the benchmarks in Release, runs every benchmark program and prints the median of each
# benchmark. Needs no display and no session bus.
#
#   scripts/run-benchmarks.sh [--idle-minute] [extra benchmark flags, e.g. --benchmark_filter=Decode]
#
# --idle-minute also runs tracker_idle_cpu: the tracker's CPU time over a quiet minute (60 s).
# scripts/bench-desktop.sh measures the real program on an X11 display (about 20 minutes).
#
# BUILD_DIR   build directory (default: build-bench in the source tree)
# JOBS        parallel build jobs (default: 4)
# OUT_DIR     where the JSON results go (default: $BUILD_DIR/benchmark-results)
set -euo pipefail

SOURCE_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$SOURCE_DIR/build-bench}"
JOBS="${JOBS:-4}"
OUT_DIR="${OUT_DIR:-$BUILD_DIR/benchmark-results}"

idle_minute=0
benchmark_args=()
for arg in "$@"; do
  if [[ "$arg" == --idle-minute ]]; then idle_minute=1; else benchmark_args+=("$arg"); fi
done
set -- "${benchmark_args[@]}"

export QT_QPA_PLATFORM=offscreen
export DBUS_SESSION_BUS_ADDRESS=disabled:
export CCACHE_DIR="${CCACHE_DIR:-/tmp/ccache}"

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
if [[ -f "$BUILD_DIR/CMakeCache.txt" ]]; then generator=(); fi

cmake -S "$SOURCE_DIR" -B "$BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DTAMSINDOR_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$BUILD_DIR" --target benchmarks -j "$JOBS"

mkdir -p "$OUT_DIR"
rm -f "$OUT_DIR"/*.json

shopt -s nullglob
programs=()
for program in "$BUILD_DIR"/bench/bench_*; do
  [[ -f "$program" && -x "$program" && "$(basename "$program")" != bench_test_* ]] && programs+=("$program")
done
if [[ ${#programs[@]} -eq 0 ]]; then
  echo "no benchmark programs in $BUILD_DIR/bench (is Google Benchmark installed?)" >&2
  exit 1
fi

# Each benchmark family runs in a process of its own, so that no result depends on what ran
# before it in the same heap.
status=0
for program in "${programs[@]}"; do
  name="$(basename "$program")"
  families="$("$program" --benchmark_list_tests=true | sed 's|/.*||' | awk '!seen[$0]++')"
  for family in $families; do
    echo "== $name $family" >&2
    if ! "$program" --benchmark_filter="^${family}(/|\$)" \
        --benchmark_out="$OUT_DIR/$name.$family.json" --benchmark_out_format=json "$@" >&2; then
      echo "$name $family failed" >&2
      status=1
    fi
  done
done

python3 - "$OUT_DIR" <<'PY'
import json, pathlib, re, sys

# Median limits that this machine is expected to meet: wall-clock time, or the CPU time of all
# the process's threads where a benchmark reports it (the work of a load is spread over threads).
targets = {
    "BM_BuildDailySummary_HeavyDay": 2.0,
    "BM_DecodeRecords_HeavyDay": 4.0,
    "BM_Analytics_SevenHeavyDays/allSessions:0": 20.0,
    "BM_FirstLoadOfDay_YearOfHeavyDays": 500.0,
    "BM_TimelineLoadPastDay_HeavyDay": 15.0,
    "BM_TimelineRunsAndHourGroups_HeavyDay": 2.0,
    # What the window's thread does before an export moves to the pool.
    "BM_ExportCSV_HandOff/365": 16.0,
}
cpu_targets = {
    "BM_Flush_HeavyDay": 3.0,
    "BM_Reload_SevenHeavyDays_Warm": 3.0,
    "BM_LoadRange_HeavyDays_Cold/30": 40.0,
    "BM_LoadRange_HeavyDays_Cold/365": 600.0,
    "BM_ExportCSV_HeavyDays/30": 40.0,
    "BM_ExportCSV_HeavyDays/365": 500.0,
    "BM_ExportPDF_HeavyDays/365": 700.0,
}
# Benchmarks run with TZ unset that must stay within a ratio of the same with TZ pinned.
zone_pairs = {"BM_TipsAndHeatmap_SevenHeavyDays/tzUnset:1": ("BM_TipsAndHeatmap_SevenHeavyDays/tzUnset:0", 1.2)}
to_ms = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}

def short(name):
    return re.sub(r"/(min_time|repeats):[^/]*", "", name)

rows = []
medians = {}
for path in sorted(pathlib.Path(sys.argv[1]).glob("*.json")):
    for b in json.loads(path.read_text()).get("benchmarks", []):
        if b.get("error_occurred"):
            rows.append((short(b["run_name"]), "error: " + b.get("error_message", ""), "", ""))
            continue
        kind = b.get("aggregate_name")
        name = short(b["run_name"])
        if kind == "median":
            scale = to_ms[b.get("time_unit", "ns")]
            ms, cpu = b["real_time"] * scale, b["cpu_time"] * scale
            all_threads = b.get("all_threads_cpu_ms")
            if all_threads is not None:
                cpu = all_threads
            medians[name] = ms
            limit = targets.get(name)
            verdict = "" if limit is None else ("met (<= %g ms)" % limit if ms <= limit else "MISSED (> %g ms)" % limit)
            cpu_limit = cpu_targets.get(name)
            if cpu_limit is not None:
                verdict = ("met (CPU of all threads <= %g ms)" % cpu_limit if cpu <= cpu_limit
                           else "MISSED (CPU of all threads > %g ms)" % cpu_limit)
            rows.append((name, "%.4f" % ms, "%.4f" % cpu, verdict))
        elif kind == "BigO":
            rows.append((name + " fit", "%.1f %s x N" % (b["real_coefficient"], b["time_unit"]), "", b.get("big_o", "")))
        elif kind == "RMS":
            rows.append((name + " fit error", "%.1f %%" % (100 * b["rms"]), "", ""))

for name, (pinned, ratio) in zone_pairs.items():
    if name in medians and pinned in medians and medians[pinned] > 0:
        got = medians[name] / medians[pinned]
        rows.append((name + " / pinned", "%.2f x" % got, "",
                     ("met (<= %.2f x)" % ratio) if got <= ratio else ("MISSED (> %.2f x)" % ratio)))

width = max([len(r[0]) for r in rows] + [9])
print()
print("%-*s  %14s  %10s  %s" % (width, "benchmark", "median ms", "cpu ms", "target"))
# "cpu ms" is the CPU time of all threads where the benchmark reports it, else the calling thread's.
print("-" * (width + 46))
for row in rows:
    print("%-*s  %14s  %10s  %s" % ((width,) + row))
PY

if [[ $idle_minute -eq 1 ]]; then
  echo
  "$BUILD_DIR/bench/tracker_idle_cpu" 60 || status=1
fi
exit $status
