#!/usr/bin/env bash
# Installs a build into a throwaway prefix and checks what a desktop would make of it:
#   scripts/check-install.sh BUILD_DIR
# - `cmake --install` succeeds, and every desktop entry and AppStream template in data/ is
#   installed (the entries unchanged),
# - every installed desktop entry passes desktop-file-validate (its warnings are shown; an error
#   fails), and the programs (Exec, TryExec) and icons (Icon) it names are installed with it,
# - every installed AppStream file passes `appstreamcli validate --no-net --strict` (a warning
#   fails too; pedantic hints do not), the binaries it provides are installed, and the installed
#   tree passes `appstreamcli validate-tree`, which also finds its launchable desktop entry,
# - the program's network module is installed under lib…/tamsindor/, and the program itself does
#   not need Qt Network: the network libraries are loaded with the module, at the first request.
# Lists every problem found and exits non-zero when there is one. scripts/test.sh runs it.
set -euo pipefail

script_dir=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd -- "$script_dir/.." && pwd)

if (($# != 1)); then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
build_dir=$1

for tool in cmake desktop-file-validate appstreamcli xmllint ldd; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "check-install.sh: $tool is missing (run scripts/install-deps.sh --test)" >&2
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tamsindor-install.XXXXXXXX")
trap 'rm -rf -- "$work"' EXIT
prefix="$work/prefix"

problems=0
problem() {
  echo "check-install.sh: $*" >&2
  problems=$((problems + 1))
}

# What cmake says about each file goes to a log, shown only when installing fails.
if ! cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  echo "check-install.sh: cmake --install $build_dir failed" >&2
  exit 1
fi
echo "check-install.sh: installed $(find "$prefix" -type f | wc -l) files of $build_dir into a throwaway prefix"

# The program a desktop entry's Exec value starts: its first argument, which may be quoted
# ("…", where a backslash takes the next character as it is).
exec_program() {
  local value=$1 program='' i c
  if [[ "$value" != \"* ]]; then
    printf '%s' "${value%%[[:space:]]*}"
    return
  fi
  for ((i = 1; i < ${#value}; i++)); do
    c=${value:i:1}
    if [[ "$c" == "\\" ]]; then
      i=$((i + 1))
      program+=${value:i:1}
    elif [[ "$c" == '"' ]]; then
      break
    else
      program+=$c
    fi
  done
  printf '%s' "$program"
}

# A program named by an entry, looked up as a launcher does: on PATH, which holds the prefix's
# bin/ once installed. An absolute path would hold for one prefix only.
check_program() {
  local entry=$1 key=$2 program=$3
  if [[ -z "$program" ]]; then
    problem "$entry: $key names no program"
  elif [[ "$program" == */* ]]; then
    problem "$entry: $key names $program by its path; name the program alone, as installed in bin/"
  elif [[ ! -f "$prefix/bin/$program" || ! -x "$prefix/bin/$program" ]]; then
    problem "$entry: $key starts $program, which is not installed in bin/"
  fi
}

# An icon named by an entry: in the fallback theme (hicolor), which every desktop searches, or
# among the unthemed pixmaps.
check_icon() {
  local entry=$1 key=$2 icon=$3 found='' dir dirs=()
  if [[ "$icon" == */* ]]; then
    problem "$entry: $key names the icon $icon by its path; name it alone, as installed under share/icons/hicolor/"
    return
  fi
  for dir in "$prefix/share/icons/hicolor" "$prefix/share/pixmaps"; do
    if [[ -d "$dir" ]]; then
      dirs+=("$dir")
    fi
  done
  if ((${#dirs[@]} > 0)); then
    found=$(find "${dirs[@]}" -type f \( -name "$icon.svg" -o -name "$icon.png" -o -name "$icon.xpm" \) -print -quit)
  fi
  if [[ -z "$found" ]]; then
    problem "$entry: $key names the icon $icon, which is not installed under share/icons/hicolor/ or share/pixmaps/"
  fi
}

# Checks the Exec, TryExec and Icon keys of an entry's main group and of its actions.
check_entry_targets() {
  local entry=$1 name=$2 line key value group=
  while IFS= read -r line || [[ -n "$line" ]]; do
    case "$line" in
      '' | '#'*) continue ;;
      '['*']')
        group=$line
        continue
        ;;
    esac
    [[ "$group" == "[Desktop Entry]" || "$group" == "[Desktop Action "*"]" ]] || continue
    [[ "$line" == *=* ]] || continue
    key=${line%%=*}
    key=${key%"${key##*[![:space:]]}"}
    value=${line#*=}
    value=${value#"${value%%[![:space:]]*}"}
    case "$key" in
      Exec | TryExec) check_program "$name" "$key" "$(exec_program "$value")" ;;
      Icon | Icon\[*\]) check_icon "$name" "$key" "$value" ;;
    esac
  done <"$entry"
}

# The entries of data/ are what gets installed, unchanged.
shopt -s nullglob
for source in "$repo_root"/data/*.desktop; do
  name=$(basename -- "$source")
  installed="$prefix/share/applications/$name"
  if [[ ! -f "$installed" ]]; then
    problem "data/$name is not installed (no share/applications/$name)"
  elif ! cmp -s -- "$source" "$installed"; then
    problem "share/applications/$name differs from data/$name"
  fi
done
for source in "$repo_root"/data/*.metainfo.xml.in; do
  name=$(basename -- "$source" .in)
  if [[ ! -f "$prefix/share/metainfo/$name" ]]; then
    problem "data/$name.in is not installed (no share/metainfo/$name)"
  fi
done
shopt -u nullglob

entries=()
while IFS= read -r -d '' entry; do
  entries+=("$entry")
done < <(find "$prefix" -type f -name '*.desktop' -print0 | sort -z)
for entry in "${entries[@]}"; do
  name=${entry#"$prefix/"}
  # Errors make it exit non-zero; warnings and hints are printed only.
  if ! desktop-file-validate -- "$entry"; then
    problem "$name: desktop-file-validate reports errors (above)"
  fi
  check_entry_targets "$entry" "$name"
done

metainfos=()
while IFS= read -r -d '' metainfo; do
  metainfos+=("$metainfo")
done < <(find "$prefix" -type f \( -name '*.metainfo.xml' -o -name '*.appdata.xml' \) -print0 | sort -z)
for metainfo in "${metainfos[@]}"; do
  name=${metainfo#"$prefix/"}
  echo "check-install.sh: appstreamcli validate $name"
  if ! appstreamcli validate --no-net --strict --explain "$metainfo"; then
    problem "$name: appstreamcli validate reports problems (above)"
    continue
  fi
  if ! binaries=$(xmllint --xpath '/component/provides/binary/text()' "$metainfo" 2>/dev/null); then
    binaries=
  fi
  while IFS= read -r binary; do
    [[ -n "$binary" ]] || continue
    if [[ "$binary" == */* || ! -f "$prefix/bin/$binary" || ! -x "$prefix/bin/$binary" ]]; then
      problem "$name: it provides the binary $binary, which is not installed in bin/"
    fi
  done <<<"$binaries"
done
if ((${#metainfos[@]} > 0)); then
  echo "check-install.sh: appstreamcli validate-tree of the installed tree"
  if ! appstreamcli validate-tree --no-net --strict --explain "$prefix"; then
    problem "appstreamcli validate-tree reports problems in the installed tree (above)"
  fi
fi

# The network module, and a program that loads Qt Network only through it.
modules=$(find "$prefix" -path "$prefix/lib*/tamsindor/tamsindor-network.so" -type f | wc -l)
if ((modules != 1)); then
  problem "the network module is not installed as lib…/tamsindor/tamsindor-network.so ($modules found)"
fi
# ldd lists what the program needs through its libraries too.
if [[ -f "$prefix/bin/tamsindor" ]] && ldd "$prefix/bin/tamsindor" | grep -q 'libQt6Network'; then
  problem "bin/tamsindor loads libQt6Network at start: only the network module may link Qt Network"
fi

if ((problems == 1)); then
  echo "check-install.sh: 1 problem in what $build_dir installs" >&2
  exit 1
elif ((problems > 1)); then
  echo "check-install.sh: $problems problems in what $build_dir installs" >&2
  exit 1
fi
echo "check-install.sh: ${#entries[@]} desktop entries and ${#metainfos[@]} AppStream files installed and valid"
