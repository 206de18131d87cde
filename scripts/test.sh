#!/usr/bin/env bash
# Builds Tamsindor and runs its whole test suite inside a throwaway headless desktop session.
#   scripts/test.sh [CTEST ARGS...]      e.g. scripts/test.sh -R Defaults
# The build goes to ./build, or to $BUILD_DIR; scripts/check-layers.sh checks that every include
# and linked library keeps to the layers, and scripts/check-install.sh what the build installs.
# Unit tests run in parallel, then the tests labelled e2e one at a time. Exits non-zero when a
# test fails, when no test ran or when a check fails.
set -euo pipefail

script_dir=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd -- "$script_dir/.." && pwd)

# Second stage, started by the first inside the headless session: run ctest.
if [[ "${1:-}" == "--run-in-session" ]]; then
  shift
  cd -- "$BUILD_DIR"

  # How many tests a selection holds. Listing also runs the test discovery, so a test
  # program that cannot even list its tests fails here instead of silently running nothing.
  count_tests() {
    local listing
    if ! listing=$(ctest -N "$@" 2>&1); then
      echo "$listing" >&2
      echo "test.sh: ctest could not list the tests (does every test program start?)" >&2
      return 1
    fi
    sed -n 's/^Total Tests: \([0-9][0-9]*\)$/\1/p' <<<"$listing"
  }

  log_dir=$(mktemp -d "$XDG_RUNTIME_DIR/ctest.XXXXXXXX")
  passed=0
  failed=0
  ran=0
  status=0

  # Runs one selection of tests and adds its result to the totals.
  run_group() {
    local name=$1 planned=$2
    shift 2
    local log="$log_dir/$name.log" rc=0 summary
    ctest --output-on-failure --no-tests=error "$@" 2>&1 | tee "$log" || rc=$?
    summary=$(sed -n 's/^[0-9][0-9]*% tests\{0,1\} passed, \([0-9][0-9]*\) tests\{0,1\} failed out of \([0-9][0-9]*\)$/\1 \2/p' "$log" | tail -n 1)
    if [[ -z "$summary" ]]; then
      echo "test.sh: ctest gave no result for the $name tests (exit status $rc)" >&2
      failed=$((failed + planned))
      ran=$((ran + planned))
      status=1
      return
    fi
    local group_failed=${summary% *} group_total=${summary#* }
    passed=$((passed + group_total - group_failed))
    failed=$((failed + group_failed))
    ran=$((ran + group_total))
    if ((rc != 0 || group_failed != 0)); then
      status=1
    fi
  }

  jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}
  if ! unit_count=$(count_tests -LE e2e "$@") || ! e2e_count=$(count_tests -L e2e "$@"); then
    echo "0 passed, 0 failed"
    exit 1
  fi
  unit_count=${unit_count:-0}
  e2e_count=${e2e_count:-0}

  if ((unit_count + e2e_count == 0)); then
    # Let ctest say it in its own words, and fail whatever it answers.
    ctest --no-tests=error "$@" || true
    echo "test.sh: no test matched; nothing ran" >&2
    echo "0 passed, 0 failed"
    exit 1
  fi

  # The caller's arguments come last, so that they can override ours (e.g. -j).
  if ((unit_count > 0)); then
    run_group unit "$unit_count" -LE e2e -j "$jobs" "$@"
  fi
  # End-to-end tests share the one X display and bus: one at a time.
  if ((e2e_count > 0)); then
    run_group e2e "$e2e_count" -L e2e "$@"
  fi

  if ((ran == 0)); then
    echo "test.sh: no test ran" >&2
    status=1
  fi
  echo "$passed passed, $failed failed"
  exit "$status"
fi

# First stage: dependencies, configure, build, then the suite in a headless session.
"$script_dir/install-deps.sh" --test

BUILD_DIR=${BUILD_DIR:-build}
if [[ "$BUILD_DIR" != /* ]]; then
  BUILD_DIR="$repo_root/$BUILD_DIR"
fi
export BUILD_DIR

if command -v ccache >/dev/null 2>&1 && [[ -z "${CCACHE_DIR:-}" ]]; then
  # Keep the compiler cache out of the clone, so that a clean clone still builds warm.
  cache_home=${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}
  export CCACHE_DIR="$cache_home/ccache"
fi

# The layers of docs/ARCHITECTURE.md, read off the sources before anything is built.
layers_failed=0
"$script_dir/check-layers.sh" || layers_failed=1

cmake -S "$repo_root" -B "$BUILD_DIR" -G Ninja
cmake --build "$BUILD_DIR"

# What `cmake --install` puts on a desktop: installed into a throwaway prefix, the desktop entries
# and the AppStream metadata validated and checked against the files installed with them.
install_failed=0
"$script_dir/check-install.sh" "$BUILD_DIR" || install_failed=1

# The fuzz targets, each for TAMSINDOR_FUZZ_SECONDS (default 30; 0 skips them), built by clang in
# a folder of their own. Only for the whole suite: a selection of tests runs no fuzzer.
fuzz_failed=0
if (($# == 0)) && ((${TAMSINDOR_FUZZ_SECONDS:-30} > 0)); then
  "$script_dir/fuzz.sh" "${TAMSINDOR_FUZZ_SECONDS:-30}" || fuzz_failed=1
fi

suite_status=0
"$script_dir/headless-session.sh" "$script_dir/test.sh" --run-in-session "$@" || suite_status=$?
if ((install_failed)); then
  echo "test.sh: what the build installs failed its checks (see scripts/check-install.sh above)" >&2
fi
if ((fuzz_failed)); then
  echo "test.sh: a fuzz target failed (see scripts/fuzz.sh above)" >&2
fi
if ((layers_failed)); then
  echo "test.sh: an include or a linked library runs up the layers (see scripts/check-layers.sh above)" >&2
fi
if ((install_failed || fuzz_failed || layers_failed)); then
  exit 1
fi
exit "$suite_status"
