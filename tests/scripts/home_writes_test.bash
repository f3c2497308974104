#!/usr/bin/env bash
# scripts/home-writes in a home of the test's own: what is written there
# after the marker is listed and fails the check, what the build and its
# caches may write is not, nor what was there before.
#
# Usage: home_writes_test.bash SOURCE_DIR
set -uo pipefail
check=$1/scripts/home-writes
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home
unset XDG_CACHE_HOME XDG_CONFIG_HOME TOLVEXA_CACHE CCACHE_DIR
mkdir -p "$home/.config/old"
touch "$home/.config/old/settings"

marker=$("$check" begin)
# Written after the marker: the user's places, and the caches the build may use.
mkdir -p "$home/.config/Tolvexa" "$home/.local/share/applications/wine" \
  "$home/.cache/tolvexa/qt" "$home/.cache/ccache/0" "$home/.cache/fontconfig"
touch "$home/.config/Tolvexa/tolvexa-monitor.conf" "$home/.cache/tolvexa/qt/.built" \
  "$home/.cache/ccache/0/object" "$home/.cache/fontconfig/cache-9"

listed=$("$check" end "$marker" 2>&1)
status=$?
expected="  $home/.config/Tolvexa/tolvexa-monitor.conf
  $home/.local/share/applications/wine"
failures=0
if ((status == 0)) || [[ $(tail -n +2 <<<"$listed") != "$expected" ]]; then
  echo "FAIL: status $status, listed:"
  echo "$listed"
  failures=1
fi
[[ ! -e $marker ]] || { echo "FAIL: the marker $marker is left"; failures=1; }

# Nothing written: nothing listed.
marker=$("$check" begin)
"$check" end "$marker" || { echo "FAIL: a run that wrote nothing failed"; failures=1; }
((failures == 0))
