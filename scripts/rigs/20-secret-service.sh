#!/usr/bin/env bash
# A private Secret Service for the keychain tests: its own D-Bus session bus and a
# gnome-keyring-daemon (secrets only) unlocked with a throw-away password, keeping its keyrings
# in the rig folder so the user's own keyrings are never touched.
set -euo pipefail
case "${1:-start}" in
start)
  if ! command -v dbus-daemon >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
    echo "echo 'rig secret-service: dbus-daemon or gnome-keyring-daemon missing' >&2"
    exit 0
  fi
  root="$SORV_RIG_DIR/secret-service"
  mkdir -p "$root/home" "$root/data" "$root/runtime"
  chmod 700 "$root/runtime"
  info=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1) || {
    echo "echo 'rig secret-service: dbus-daemon did not start' >&2"
    exit 0
  }
  address=$(echo "$info" | sed -n 1p)
  bus_pid=$(echo "$info" | sed -n 2p)
  echo "$bus_pid" >>"$SORV_RIG_DIR/pids"

  password=$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')
  printf '%s' "$password" | env DBUS_SESSION_BUS_ADDRESS="$address" HOME="$root/home" \
    XDG_DATA_HOME="$root/data" XDG_RUNTIME_DIR="$root/runtime" \
    gnome-keyring-daemon --foreground --unlock --components=secrets >"$root/daemon.log" 2>&1 &
  keyring_pid=$!
  echo "$keyring_pid" >>"$SORV_RIG_DIR/pids"

  # Ready once the daemon owns the Secret Service name on the bus.
  ready=""
  for _ in $(seq 1 600); do
    if DBUS_SESSION_BUS_ADDRESS="$address" dbus-send --session --print-reply --dest=org.freedesktop.DBus \
         /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
       grep -q 'boolean true'; then
      ready=1
      break
    fi
    sleep 0.1
  done
  echo "export DBUS_SESSION_BUS_ADDRESS='$address'"
  if [ -n "$ready" ]; then
    echo "export SORV_SECRET_SERVICE_PID=$keyring_pid"
  else
    echo "echo 'rig secret-service: no Secret Service on the bus, see $root/daemon.log' >&2"
  fi
  ;;
stop) ;;
esac
