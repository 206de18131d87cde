#!/usr/bin/env bash
# Fails when a dependency runs up the layers (docs/ARCHITECTURE.md):
#   platform -> core -> draw -> reports -> shell/components -> shell -> screens/<one> -> app
# where each layer may use the ones to its left, and a screen's folder none of the other
# screens'. It reads the #include lines of the product's sources and the libraries each
# CMake target links. Tests, benchmarks and fuzzers may use anything.
#   scripts/check-layers.sh
set -euo pipefail
cd "$(dirname -- "${BASH_SOURCE[0]}")/.."

# What each folder may include, besides itself and Qt, the standard library and the system.
allowed() {
  case "$1" in
    platform) echo "platform" ;;
    core) echo "platform core" ;;
    draw) echo "platform core draw" ;;
    reports) echo "platform core draw reports" ;;
    shell/components) echo "platform core draw shell/components" ;;
    shell) echo "platform core draw shell/components shell" ;;
    screens/*) echo "platform core draw reports shell/components $1" ;;
    widget) echo "platform core draw widget" ;;
    app) echo "platform core draw reports shell/components shell screens app" ;;
    *) echo "" ;;
  esac
}

# The layer a path belongs to: its folder, with shell/components and each screen apart.
layer_of() {
  case "$1" in
    shell/components/*) echo "shell/components" ;;
    screens/*/*) echo "$1" | cut -d/ -f1-2 ;;
    platform/* | core/* | draw/* | reports/* | shell/* | widget/* | app/*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

# Whether `used` (a layer) is among the layers `owner` may use.
may_use() {
  local owner=$1 used=$2 layer
  for layer in $(allowed "$owner"); do
    if [[ "$used" == "$layer" || ( "$layer" == screens && "$used" == screens/* ) ]]; then
      return 0
    fi
  done
  return 1
}

failures=0
while IFS= read -r file; do
  owner=$(layer_of "$file")
  [[ -n "$owner" ]] || continue
  while IFS=: read -r line target; do
    used=$(layer_of "$target")
    [[ -n "$used" ]] || continue
    if ! may_use "$owner" "$used"; then
      echo "check-layers.sh: $file:$line includes \"$target\": $owner may not use $used" >&2
      failures=$((failures + 1))
    fi
  done < <(grep -n -o '^#include "[^"]*"' "$file" | sed 's/#include "\(.*\)"/\1/')
done < <(find platform core draw reports shell screens widget app -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

# The libraries: each target's layer, and the layers of the libraries it links.
library_layer() {
  case "$1" in
    tamsindor_platform | tamsindor_platform_linux | tamsindor_platform_network | tamsindor_network_module) echo platform ;;
    tamsindor_widget_shared | tamsindor_core) echo core ;;
    tamsindor_draw) echo draw ;;
    tamsindor_reports) echo reports ;;
    tamsindor_components) echo shell/components ;;
    tamsindor_shell) echo shell ;;
    tamsindor_screens) echo screens ;;
    tamsindor_widget | tamsindor-widget) echo widget ;;
    tamsindor_app_screens | tamsindor) echo app ;;
    *) echo "" ;;
  esac
}
for cmake_file in platform/CMakeLists.txt core/CMakeLists.txt draw/CMakeLists.txt reports/CMakeLists.txt \
  shell/CMakeLists.txt screens/CMakeLists.txt widget/CMakeLists.txt app/CMakeLists.txt; do
  [[ -f "$cmake_file" ]] || continue
  # Joined into one line per call, so that a call spread over lines is read whole.
  while read -r target libraries; do
    owner=$(library_layer "$target")
    [[ -n "$owner" ]] || continue
    [[ "$owner" == screens ]] && owner=screens/all
    for library in $libraries; do
      used=$(library_layer "$library")
      [[ -n "$used" && "$used" != "$owner" ]] || continue
      [[ "$owner" == screens/all && "$used" == screens ]] && continue
      if ! may_use "$owner" "$used"; then
        echo "check-layers.sh: $cmake_file: $target links $library: $owner may not use $used" >&2
        failures=$((failures + 1))
      fi
    done
  done < <(tr '\n' ' ' <"$cmake_file" | grep -o 'target_link_libraries([^)]*)' |
    sed -e 's/target_link_libraries(//' -e 's/)$//' -e 's/\b\(PUBLIC\|PRIVATE\|INTERFACE\)\b//g')
done

if ((failures > 0)); then
  echo "check-layers.sh: $failures uses run up the layers (docs/ARCHITECTURE.md says what may use what)" >&2
  exit 1
fi
echo "check-layers.sh: every include and every linked library keeps to the layers"
