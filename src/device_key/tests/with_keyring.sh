#!/usr/bin/env bash
# Runs a command in its own D-Bus session with its own unlocked gnome-keyring, under a private
# HOME, so that tests never touch the user's secrets and can run side by side.
set -euo pipefail
home=$(mktemp -d "${TMPDIR:-/tmp}/device-key-keyring-XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
export XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The daemon needs a line on its input: with an empty one it creates no login collection. Its
# output goes nowhere, so that it holds no pipe of ours open; it is stopped by its bus process id
# once the command has ended, since it may outlive the session.
dbus-run-session -- bash -c '
  echo | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  # The daemon returns before it owns its bus name; a client that came first would have the bus
  # start a second, locked daemon. Wait for the name (no time limit here: CTest has one).
  bus() { dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus "$@"; }
  until bus org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; do
    sleep 0.02
  done
  pid=$(bus org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets | awk "{print \$2}")
  status=0
  "$@" || status=$?
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  exit $status' with-keyring "$@"
