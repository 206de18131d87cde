#!/usr/bin/env bash
# Runs a command inside a throwaway headless desktop session and exits with its status:
#   scripts/headless-session.sh COMMAND [ARGS...]
# The session has its own HOME and XDG folders (removed afterwards), its own session bus
# (dbus-run-session), an X server (Xvfb) with a window manager (openbox) and an unlocked
# gnome-keyring. Nothing of the caller's desktop leaks in, nothing leaks out to the real HOME.
set -euo pipefail

if (($# == 0)); then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi

die() {
  echo "headless-session.sh: $*" >&2
  exit 1
}

# How long the X server, the window manager and the keyring may take to come up, in tenths of a second.
readonly startup_limit=100

if [[ "${1}" != "--inside-bus" ]]; then
  # Outer half: throwaway folders and a clean environment, then the inner half on a private bus.
  for tool in dbus-run-session Xvfb openbox xprop gnome-keyring-daemon dbus-send; do
    command -v "$tool" >/dev/null 2>&1 || die "$tool is missing (run scripts/install-deps.sh --test)"
  done

  session_root=$(mktemp -d "${TMPDIR:-/tmp}/tamsindor-session.XXXXXXXX")
  cleanup_folders() { rm -rf -- "$session_root"; }
  trap cleanup_folders EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM

  mkdir -p "$session_root"/{home,config,data,cache,runtime,log}
  chmod 0700 "$session_root" "$session_root/runtime"
  export HOME="$session_root/home"
  export XDG_CONFIG_HOME="$session_root/config"
  export XDG_DATA_HOME="$session_root/data"
  export XDG_CACHE_HOME="$session_root/cache"
  export XDG_RUNTIME_DIR="$session_root/runtime"
  export TAMSINDOR_SESSION_LOG="$session_root/log"
  # QtKeychain picks its backend from the desktop variables; the X and bus addresses would
  # point into the caller's own desktop.
  unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION KDE_SESSION_VERSION \
        GNOME_DESKTOP_SESSION_ID DISPLAY WAYLAND_DISPLAY XAUTHORITY \
        DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL SSH_AUTH_SOCK

  status=0
  dbus-run-session -- "$0" --inside-bus "$@" || status=$?
  exit "$status"
fi
shift

# Inner half: runs on the private session bus.
xvfb_pid=
openbox_pid=
keyring_pid=

# Ends a process this script started and waits until it is gone. The keyring daemon detaches
# itself, so it is not our child: for it, watch /proc instead of waiting.
stop_process() {
  local pid=$1
  [[ -n "$pid" ]] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  local i state=
  for ((i = 0; i < 50; i++)); do
    [[ -e /proc/$pid ]] || break
    state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null || true)
    [[ "$state" == Z ]] && break
    sleep 0.1
  done
  if [[ -e /proc/$pid && "$state" != Z ]]; then
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
}

stop_session() {
  stop_process "$keyring_pid"
  stop_process "$openbox_pid"
  stop_process "$xvfb_pid"
}
trap stop_session EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

show_log() {
  echo "---- $1" >&2
  cat "$TAMSINDOR_SESSION_LOG/$1" >&2 2>/dev/null || true
}

# The X server picks a free display itself and writes its number to fd 3 once it accepts clients.
display_fifo="$XDG_RUNTIME_DIR/xvfb-display"
mkfifo "$display_fifo"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$display_fifo" \
  >"$TAMSINDOR_SESSION_LOG/xvfb.log" 2>&1 &
xvfb_pid=$!
display_number=
read -r -t $((startup_limit / 10)) display_number <"$display_fifo" || true
rm -f "$display_fifo"
if ! [[ "$display_number" =~ ^[0-9]+$ ]]; then
  show_log xvfb.log
  die "Xvfb did not start"
fi
export DISPLAY=":$display_number"

# Without a window manager there is no _NET_ACTIVE_WINDOW and no window can be activated.
openbox --sm-disable >"$TAMSINDOR_SESSION_LOG/openbox.log" 2>&1 &
openbox_pid=$!
for ((i = 0; ; i++)); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    break
  fi
  if ((i >= startup_limit)) || ! kill -0 "$openbox_pid" 2>/dev/null; then
    show_log openbox.log
    die "openbox did not take over the display $DISPLAY"
  fi
  sleep 0.1
done

# Unlock (and so create) the login keyring before anything asks for a secret: a keyring that
# D-Bus starts on demand asks for a new password on the virtual screen and every job hangs.
# The daemon prints NAME=value lines for the session; take those and nothing else.
keyring_env=$(printf %s PASS | gnome-keyring-daemon --unlock --components=secrets 2>"$TAMSINDOR_SESSION_LOG/keyring.log") || {
  show_log keyring.log
  die "gnome-keyring-daemon did not start"
}
while IFS= read -r line; do
  if [[ "$line" =~ ^([A-Za-z_][A-Za-z0-9_]*)=(.*)$ ]]; then
    export "${BASH_REMATCH[1]}=${BASH_REMATCH[2]}"
  fi
done <<<"$keyring_env"
# The daemon has detached from us: find it by the bus name it owns so that it can be ended.
for ((i = 0; ; i++)); do
  keyring_pid=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null |
    awk '{print $2}') || true
  [[ "$keyring_pid" =~ ^[0-9]+$ ]] && break
  keyring_pid=
  if ((i >= startup_limit)); then
    show_log keyring.log
    die "the keyring did not appear on the session bus"
  fi
  sleep 0.1
done

status=0
"$@" || status=$?
exit "$status"
