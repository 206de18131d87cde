#!/usr/bin/env bash
# The always-on cost of the real program: runs build/app/tamsindor in a throwaway headless X11
# session with a heavy week stored and six client windows, switches the active window every
# 10 seconds for a while, then leaves the active window alone while the user is still there
# (a small pointer move every 5 seconds), then leaves the desktop quiet, with the main window
# closed. Prints, for each phase, the program's CPU time over all its threads (percent of one
# core), its wakeups a minute (context switches of all its threads), the bytes it wrote and its
# resident memory, against the targets; and under it where they come from: the wakeups of each
# kind of thread, split into waits that ended (the thread slept: a timer, a reply, a disk sync,
# a hand-over between threads) and preemptions (the thread was runnable and another program
# took the core: they grow with the machine's load, not with the program's work), and the
# resident memory split into the main heap, other anonymous memory (the heap of the pools'
# threads, thread stacks) and mapped files (libraries with their relocated data, fonts, caches),
# with the proportional share. Not part of the test suite: it takes about 30 minutes.
#
#   scripts/bench-desktop.sh [--switch-seconds N] [--present-seconds N] [--quiet-seconds N] [--empty]
#
# --empty runs with an empty store instead of a heavy week.
# BUILD_DIR   a build with the application, the benchmarks and the test helpers (default:
#             build-desktop-bench, configured and built here in Release)
set -euo pipefail

SOURCE_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [[ "${1:-}" == "--inside-session" ]]; then
  shift
  switch_seconds=$1 present_seconds=$2 quiet_seconds=$3 heavy=$4 build_dir=$5
  app="$build_dir/app/tamsindor"
  helper="$(find "$build_dir/tests" -name x11_client_helper -type f -perm -u+x | head -n 1)"
  [[ -x "$app" && -n "$helper" ]] || { echo "bench-desktop.sh: the application or x11_client_helper is not built" >&2; exit 1; }

  if ((heavy)); then
    "$build_dir/bench/seed_heavy_week" 7 >&2
  else
    # Only skip the onboarding.
    "$build_dir/bench/seed_heavy_week" 1 >/dev/null 2>&1 || true
    rm -f "$XDG_DATA_HOME"/com.halvoro.Tamsindor/defaults.sqlite3* "$XDG_DATA_HOME"/7WQ3KD9ZPX.group.com.halvoro.Tamsindor/defaults.sqlite3*
    python3 - "$XDG_DATA_HOME/com.halvoro.Tamsindor/defaults.sqlite3" <<'PY'
import os, sqlite3, sys
os.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True)
db = sqlite3.connect(sys.argv[1])
db.execute("CREATE TABLE IF NOT EXISTS defaults (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value BLOB)")
db.execute("INSERT OR REPLACE INTO defaults VALUES ('hasCompletedOnboarding', 'bool', 1)")
db.commit()
PY
  fi

  clients=()
  windows=()
  for name in editor terminal browser chat notes video; do
    coproc_out=$(mktemp)
    "$helper" --wm-class "$name" "Bench${name^}" --net-wm-pid --title "$name" >"$coproc_out" &
    clients+=($!)
    for _ in $(seq 100); do [[ -s "$coproc_out" ]] && break; sleep 0.1; done
    windows+=("$(head -n 1 "$coproc_out")")
    rm -f "$coproc_out"
  done
  cleanup() {
    [[ -n "${app_pid:-}" ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    for pid in "${clients[@]}"; do kill "$pid" 2>/dev/null || true; done
  }
  trap cleanup EXIT

  "$app" >"$XDG_RUNTIME_DIR/tamsindor.log" 2>&1 &
  app_pid=$!
  # The main window comes up; close it as a user would, leaving the tracker running.
  for _ in $(seq 150); do
    main_window=$(xdotool search --onlyvisible --class Tamsindor 2>/dev/null | head -n 1 || true)
    [[ -n "$main_window" ]] && break
    sleep 0.2
  done
  sleep 5
  if [[ -n "${main_window:-}" ]]; then
    xdotool windowactivate --sync "$main_window" key --clearmodifiers ctrl+w 2>/dev/null || true
    sleep 1
    if xdotool search --onlyvisible --class Tamsindor >/dev/null 2>&1; then
      xdotool windowactivate --sync "$main_window" key --clearmodifiers alt+F4 2>/dev/null || true
    fi
  fi
  sleep 5
  kill -0 "$app_pid" 2>/dev/null || { echo "bench-desktop.sh: the application ended" >&2; cat "$XDG_RUNTIME_DIR/tamsindor.log" >&2; exit 1; }

  ticks=$(getconf CLK_TCK)
  # CPU ticks of every thread, dead ones included.
  cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }
  # Context switches of every thread, as "tid:name:waits:preemptions" words (spaces in the
  # thread's name become underscores): each is a wakeup of the program.
  switches() {
    local task
    for task in /proc/"$app_pid"/task/*; do
      awk -v tid="${task##*/}" -v name="$(tr ' ' _ <"$task/comm" 2>/dev/null)" '
        /^voluntary_ctxt_switches/ { w = $2 } /^nonvoluntary_ctxt_switches/ { p = $2 }
        END { print tid ":" name ":" w + 0 ":" p + 0 }' "$task/status" 2>/dev/null
    done | tr '\n' ' '
  }
  written() { awk '/^(write_bytes|wchar):/ { printf "%s ", $2 }' "/proc/$app_pid/io"; }
  rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$app_pid/status"; }
  # "total heap other-anonymous files proportional" in kB.
  rss_parts() {
    awk '/^[0-9a-f]+-[0-9a-f]+ / { name = $6 }
         /^Rss:/ { total += $2; if (name == "[heap]") heap += $2; else if (name == "" || name ~ /^\[/) anon += $2; else files += $2 }
         /^Pss:/ { pss += $2 }
         END { print total + 0, heap + 0, anon + 0, files + 0, pss + 0 }' "/proc/$app_pid/smaps"
  }

  measure() {
    local phase=$1 seconds=$2 action=$3
    local t0 s0 w0 t1 s1 w1 start
    t0=$(cpu_ticks) s0=$(switches) w0=$(written) start=$(date +%s.%N)
    "$action" "$seconds"
    t1=$(cpu_ticks) s1=$(switches) w1=$(written)
    python3 - "$phase" "$start" "$(date +%s.%N)" "$t0" "$t1" "$ticks" "$s0" "$s1" "$w0" "$w1" "$(rss_kb)" "$heavy" "$(rss_parts)" <<'PY'
import sys
phase, start, end, t0, t1, hz, s0, s1, w0, w1, rss, heavy, parts = sys.argv[1:]
wall = float(end) - float(start)
cpu = (int(t1) - int(t0)) / int(hz)
percent = 100 * cpu / wall
def threads(words):
    result = {}
    for word in words.split():
        tid, name, waits, preempted = word.rsplit(":", 3)
        result[tid] = (name, int(waits), int(preempted))
    return result
# Per thread: what it added during the phase (a thread that ended takes its counts with it).
before = threads(s0)
after = threads(s1)
groups = {}
for tid, (name, waits, preempted) in after.items():
    _, waits0, preempted0 = before.get(tid, (name, 0, 0))
    # The main thread carries the program's name; the pools' threads are all alike.
    kind = {"tamsindor": "main", "Thread_(pooled)": "pools", "QXcbEventQueue": "X events",
            "QDBusConnection": "D-Bus"}.get(name, name)
    w, p = groups.get(kind, (0, 0))
    groups[kind] = (w + waits - waits0, p + preempted - preempted0)
wakeups = sum(w + p for w, p in groups.values()) * 60 / wall
wb0, wc0 = map(int, w0.split()); wb1, wc1 = map(int, w1.split())
rss_mb = int(rss) / 1024
limit = {"switching": 0.06, "present": 0.03, "quiet": 0.02}[phase]
verdict = lambda ok: "met" if ok else "MISSED"
print(f"{phase:10s} {wall:7.0f} s  CPU {cpu:6.2f} s = {percent:.3f} % of a core ({verdict(percent <= limit)}, <= {limit} %)"
      f"  wakeups {wakeups:6.0f}/min" + (f" ({verdict(wakeups <= 60)}, <= 60)" if phase != "switching" else "") +
      f"  written {(wb1 - wb0) / 1e6:6.2f} MB to disk ({(wc1 - wc0) / 1e6:.2f} MB through write calls)" +
      (f" ({verdict((wb1 - wb0) / 1e6 <= 12 * wall / 300)}, <= 12 MB per 5 min)" if phase == "switching" else "") +
      f"  RSS {rss_mb:.0f} MB" + (f" ({verdict(rss_mb <= 40)}, <= 40 MB)" if heavy == "1" else ""))
per_minute = lambda n: n * 60 / wall
waits = sum(w for w, _ in groups.values())
print(f"{'':10s} wakeups a minute: {per_minute(waits):.0f} waits that ended, "
      f"{per_minute(sum(p for _, p in groups.values())):.0f} preemptions; by thread: " +
      ", ".join(f"{kind} {per_minute(w):.0f} + {per_minute(p):.0f}"
                for kind, (w, p) in sorted(groups.items(), key=lambda item: -sum(item[1]))))
total, heap, anon, files, pss = (int(n) / 1024 for n in parts.split())
print(f"{'':10s} resident: main heap {heap:.1f} MB, other anonymous {anon:.1f} MB, mapped files {files:.1f} MB"
      f" (of {total:.1f} MB; proportional share {pss:.1f} MB)")
PY
  }
  # A user who switches windows also moves the pointer: without input the tracker would count
  # the user as away after five minutes and stop recording the sessions it is measured on.
  switch_for() {
    local end=$((SECONDS + $1)) i=0
    while ((SECONDS < end)); do
      xdotool windowactivate "${windows[$((i % ${#windows[@]}))]}" 2>/dev/null || true
      xdotool mousemove $((100 + i % 2)) 100 2>/dev/null || true
      i=$((i + 1))
      sleep 10
    done
  }
  # Someone reading in the same window: input every few seconds, no switch.
  present_for() {
    local end=$((SECONDS + $1)) i=0
    while ((SECONDS < end)); do
      xdotool mousemove $((100 + i % 2)) 100 2>/dev/null || true
      i=$((i + 1))
      sleep 5
    done
  }
  quiet_for() { sleep "$1"; }

  echo "store: $([[ $heavy == 1 ]] && echo 'a heavy week' || echo 'empty'); six clients; the main window closed"
  measure switching "$switch_seconds" switch_for
  ((present_seconds > 0)) && measure present "$present_seconds" present_for
  measure quiet "$quiet_seconds" quiet_for
  exit 0
fi

switch_seconds=600 present_seconds=600 quiet_seconds=600 heavy=1
while (($#)); do
  case "$1" in
    --switch-seconds) switch_seconds=$2; shift 2 ;;
    --present-seconds) present_seconds=$2; shift 2 ;;
    --quiet-seconds) quiet_seconds=$2; shift 2 ;;
    --empty) heavy=0; shift ;;
    *) echo "usage: $0 [--switch-seconds N] [--present-seconds N] [--quiet-seconds N] [--empty]" >&2; exit 2 ;;
  esac
done

BUILD_DIR="${BUILD_DIR:-$SOURCE_DIR/build-desktop-bench}"
JOBS="${JOBS:-3}"
# A build directory that exists is used as it is configured.
if [[ ! -f "$BUILD_DIR/CMakeCache.txt" ]]; then
  generator=()
  command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
  cmake -S "$SOURCE_DIR" -B "$BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DTAMSINDOR_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$BUILD_DIR" --target tamsindor seed_heavy_week x11_client_helper -j "$JOBS" >/dev/null

# TZ unset, as on a desktop.
exec env -u TZ "$SOURCE_DIR/scripts/headless-session.sh" "$SOURCE_DIR/scripts/bench-desktop.sh" --inside-session \
  "$switch_seconds" "$present_seconds" "$quiet_seconds" "$heavy" "$BUILD_DIR"
