#!/bin/sh
# Runs a command against a real Secret Service of its own: a private D-Bus
# session bus with GNOME Keyring unlocked on it, its keyring in a temporary
# folder that goes when the command ends. The user's own session bus and
# keyring are never touched. Exits 77 (skipped) where they cannot start.
#   with_keyring.sh COMMAND [ARGUMENT...]
set -u
command -v dbus-run-session >/dev/null 2>&1 || exit 77
command -v gnome-keyring-daemon >/dev/null 2>&1 || exit 77
command -v gdbus >/dev/null 2>&1 || exit 77
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
mkdir -m 700 "$dir/run" "$dir/data" "$dir/config"
export HOME="$dir" XDG_RUNTIME_DIR="$dir/run" XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config"
export TOLVEXA_TEST_KEYRING=1
# The daemon creates the login keyring with this password and unlocks it;
# it ends with the session bus. It returns before it owns the Secret
# Service's name on the bus, and a request sent before then has the bus
# start another daemon for that name (its activation file), whose keyring
# is locked and stays so without a prompt: it fails reads and never
# answers writes. So the command starts once the name has its owner.
dbus-run-session -- sh -c '
  printf %s test-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || exit 77
  gdbus wait --session --timeout 60 org.freedesktop.secrets || exit 77
  exec "$@"' sh "$@"
