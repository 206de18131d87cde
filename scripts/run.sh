#!/usr/bin/env bash
# Sets up, builds and starts Tamsindor on the desktop session this is run from:
#   scripts/run.sh
# Installs the missing packages the program needs (scripts/install-deps.sh), builds a Release of
# the program and its desktop widget into ./build-release (or $BUILD_DIR), ready for
# `cmake --install`, then starts the program detached from the terminal, which may be closed, and
# says what happened: that it started, that the one already running was brought to the front, or
# that it failed, with the program's own message.
# The running program's messages go to $XDG_STATE_HOME/tamsindor/tamsindor.log
# (~/.local/state/tamsindor/tamsindor.log).
set -euo pipefail

script_dir=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd -- "$script_dir/.." && pwd)

if [[ -z "${DISPLAY:-}" ]]; then
  echo "run.sh: no X display (DISPLAY is not set); run this from a terminal of your desktop session" >&2
  exit 1
fi

"$script_dir/install-deps.sh"

BUILD_DIR=${BUILD_DIR:-build-release}
if [[ "$BUILD_DIR" != /* ]]; then
  BUILD_DIR="$repo_root/$BUILD_DIR"
fi

if command -v ccache >/dev/null 2>&1 && [[ -z "${CCACHE_DIR:-}" ]]; then
  # Keep the compiler cache out of the clone.
  cache_home=${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}
  export CCACHE_DIR="$cache_home/ccache"
fi

# Configure once; later builds configure again by themselves when a CMake file changes. What
# CMake says while it looks around is kept in a log and shown only when it fails.
if [[ ! -f "$BUILD_DIR/CMakeCache.txt" || ! -f "$BUILD_DIR/build.ninja" ]]; then
  mkdir -p "$BUILD_DIR"
  echo "run.sh: configuring the build in $BUILD_DIR"
  if ! cmake -S "$repo_root" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTAMSINDOR_BUILD_TESTS=OFF -DTAMSINDOR_BUILD_BENCHMARKS=OFF >"$BUILD_DIR/configure.log" 2>&1; then
    cat "$BUILD_DIR/configure.log" >&2
    echo "run.sh: configuring failed (the log above is in $BUILD_DIR/configure.log)" >&2
    exit 1
  fi
fi
# Everything, not only tamsindor: `cmake --install` (README) installs the widget too, and stops at
# the first file that was not built.
if ! cmake --build "$BUILD_DIR"; then
  echo "run.sh: the build failed; Tamsindor was not started" >&2
  exit 1
fi

program="$BUILD_DIR/app/tamsindor"
log_dir="${XDG_STATE_HOME:-${HOME:-/tmp}/.local/state}/tamsindor"
mkdir -p "$log_dir"
# Each launch writes to a log of its own first: one that only hands over to a running Tamsindor
# must not cut the log that one is writing. The log of one that starts becomes tamsindor.log.
log=$(mktemp "$log_dir/launch.XXXXXX")

# Its own session, no terminal: closing this terminal leaves the program running. A background
# job of a script is no process group leader, so setsid keeps its process id.
setsid "$program" </dev/null >"$log" 2>&1 &
pid=$!

# The program writes one line when it is up ("started") or when it handed over to the one
# already running ("brought to the front"), and ends at once when it cannot run.
say() { grep -m 1 -E "^tamsindor: (started|already running)" "$log" 2>/dev/null || true; }
for ((tenths = 0; tenths < 600; tenths++)); do
  line=$(say)
  if [[ -n "$line" ]] || ! kill -0 "$pid" 2>/dev/null; then
    break
  fi
  sleep 0.1
done 2>/dev/null # the shell's own line about a program that aborted: its message follows below
line=$(say)

if [[ "$line" == "tamsindor: started"* ]] && kill -0 "$pid" 2>/dev/null; then
  mv -f "$log" "$log_dir/tamsindor.log"
  echo "run.sh: Tamsindor started (process $pid; its messages go to $log_dir/tamsindor.log)"
  exit 0
fi
if kill -0 "$pid" 2>/dev/null; then
  echo "run.sh: Tamsindor is running (process $pid) but has not said it is ready after 60 s; see $log" >&2
  exit 1
fi

status=0
{ wait "$pid"; } 2>/dev/null || status=$?
if ((status == 0)) && [[ "$line" == "tamsindor: already running"* ]]; then
  rm -f "$log"
  echo "run.sh: Tamsindor was already running; its window was brought to the front"
  exit 0
fi
echo "run.sh: Tamsindor failed to start (exit status $status). It said:" >&2
if [[ -s "$log" ]]; then
  sed 's/^/  /' "$log" >&2
else
  echo "  (nothing)" >&2
fi
rm -f "$log"
exit 1
