#!/usr/bin/env bash
# Installs the packages Tamsindor needs on Debian or Ubuntu:
#   scripts/install-deps.sh           what building and running the program needs
#   scripts/install-deps.sh --test    that, and what building and running its tests needs
# Does nothing (and never calls apt) when every package is already installed.
# These lists are the one place that names them: a new dependency is one more line here.
set -euo pipefail

# Building and running the program.
packages=(
  build-essential
  cmake
  ninja-build
  pkg-config
  ccache
  qt6-base-dev
  qt6-svg-dev
  qtkeychain-qt6-dev
  libsecret-1-0            # loaded by QtKeychain at run time; it does not depend on it
  libxcb1-dev
  libxcb-screensaver0-dev
  libxcb-res0-dev
  libsqlite3-dev
  fonts-dejavu-core        # without any font Qt draws empty boxes
  fonts-noto-color-emoji   # the greeting on the dashboard carries an emoji
)

# Only the tests and benchmarks: the libraries they build on and the headless session they run in.
test_packages=(
  libgtest-dev
  libbenchmark-dev
  xvfb
  xauth
  x11-utils
  openbox
  xdotool
  dbus-daemon
  dbus-x11
  gnome-keyring
  libsecret-tools
  python3-dbus
  poppler-utils
  desktop-file-utils       # desktop-file-validate checks the autostart and the installed entries
  appstream                # appstreamcli validates the installed AppStream metadata
  libxml2-utils            # xmllint reads what that metadata says it provides
  libglib2.0-bin           # gio launch starts the autostart entry as a desktop does
  fonts-noto-core          # the other common desktop font, to check that texts fit in both
  # the fuzz targets: clang and its libFuzzer and sanitizer runtimes
  clang
  libclang-rt-14-dev
)

case "${1:-}" in
  --test) packages+=("${test_packages[@]}") ;;
  "") ;;
  *)
    echo "usage: $0 [--test]" >&2
    exit 2
    ;;
esac

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "install-deps.sh: this is not a Debian or Ubuntu system; install the equivalents of:" >&2
  printf '  %s\n' "${packages[@]}" >&2
  exit 1
fi

missing=()
for package in "${packages[@]}"; do
  # A package installed for several architectures prints one status per architecture.
  if ! dpkg-query -W -f='${db:Status-Status}\n' "$package" 2>/dev/null | grep -qx installed; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  echo "install-deps.sh: all ${#packages[@]} packages are installed"
  exit 0
fi

echo "install-deps.sh: installing ${missing[*]}"
sudo=()
if ((EUID != 0)); then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps.sh: not root and no sudo; install these packages as root: ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi

# sudo drops the caller's environment, so the setting travels through env.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
