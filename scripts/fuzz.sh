#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in ./build-fuzz, or $FUZZ_BUILD_DIR) and runs each of
# them for the given number of seconds (default 30), starting from the seeds under fuzz/corpus.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# Exits non-zero when a target crashes or leaks; the input that did it is left in the build
# folder (crash-*, leak-*, timeout-*).
set -euo pipefail

script_dir=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd -- "$script_dir/.." && pwd)
seconds=${1:-30}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(fuzz_json fuzz_codecs fuzz_defaults)
fi

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang++ is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

build_dir=${FUZZ_BUILD_DIR:-$repo_root/build-fuzz}
cmake -S "$repo_root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DTAMSINDOR_FUZZ=ON -DTAMSINDOR_BUILD_TESTS=OFF -DTAMSINDOR_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build_dir" --target "${targets[@]}"

status=0
for target in "${targets[@]}"; do
  corpus="$build_dir/corpus/$target"
  mkdir -p "$corpus"
  seeds=()
  case "$target" in
    fuzz_json) seeds=("$repo_root/fuzz/corpus/json") ;;
    fuzz_codecs) seeds=("$repo_root/fuzz/corpus/codecs") ;;
  esac
  echo "fuzz.sh: $target for ${seconds}s"
  # -close_fd_mask=2: the stores' own messages stay out of the log; libFuzzer's reports do not.
  if ! (cd "$build_dir" && ASAN_OPTIONS=detect_leaks=1 "./fuzz/$target" "$corpus" "${seeds[@]}" \
      -dict="$repo_root/fuzz/json.dict" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
      -rss_limit_mb=4096 -print_final_stats=1 -close_fd_mask=2 2>&1 | tail -n 20); then
    echo "fuzz.sh: $target FAILED" >&2
    status=1
  fi
done
exit "$status"
