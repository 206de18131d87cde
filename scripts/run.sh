#!/usr/bin/env bash
# Sets up, builds and starts Tamsindor on the desktop session this is run from:
#   scripts/run.sh
# Installs the missing packages (scripts/install-deps.sh), builds a Release into ./build-release
# (or $BUILD_DIR), then starts the program detached from the terminal, which may be closed.
# When Tamsindor is already running, its window comes to the front instead.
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

cmake -S "$repo_root" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTAMSINDOR_BUILD_TESTS=OFF -DTAMSINDOR_BUILD_BENCHMARKS=OFF
cmake --build "$BUILD_DIR" --target tamsindor

# Its own session, no terminal: closing this terminal leaves the program running.
setsid -f "$BUILD_DIR/app/tamsindor" </dev/null >/dev/null 2>&1
echo "run.sh: Tamsindor started ($BUILD_DIR/app/tamsindor)"
