#!/usr/bin/env bash
# scripts/demo stopped in each way a user stops it, started under xvfb-run
# (as the README suggests without a desktop) or on a display that outlives
# it (a desktop session, here an Xvfb of the test's own). Every process the
# run started (xvfb-run, its Xvfb, the demo, the monitor, the simulator)
# must be gone soon after and port 5644 free, except an edge that was on
# the port before the demo, which must still be running.
#
# Xvfb signals xvfb-run (USR1) each time its display resets, as it does
# when the monitor goes; one that arrives while xvfb-run cleans up makes it
# leave its Xvfb running. A loaded machine brings that about now and then;
# one case brings it about every time, sending xvfb-run those signals
# itself until it has ended.
#
# Usage: demo_cleanup_test.bash SOURCE_DIR BUILD_DIR
# Needs Xvfb, xvfb-run and port 5644; exits 77 (skipped) when another
# program holds the port for a whole minute.
set -uo pipefail
source_dir=$1
export BUILD_DIR=$2 SKIP_BUILD=1
demo=$source_dir/scripts/demo

# The demo's monitor runs in a home of the test's own, without a session
# bus: it reads none of the user's settings, never asks the user's keychain,
# and what it writes (GLib makes ~/.cache when it looks for a bus) goes
# with the folder.
home=$(mktemp -d) || exit 1
mkdir -m 700 "$home/run"
export HOME=$home XDG_RUNTIME_DIR=$home/run
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/tolvexa-tests-have-no-bus
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME

port_free() {
  python3 -c 'import socket; socket.socket(socket.AF_INET, socket.SOCK_DGRAM).bind(("127.0.0.1", 5644))' \
    2>/dev/null
}

# Waits up to a minute for port 5644 to be free; others' tests take it too.
wait_for_port() {
  local _
  for _ in $(seq 60); do port_free && return 0; sleep 1; done
  echo "SKIP: port 5644 is held by another program"
  exit 77
}

# Every process below pid, pid included.
tree() {
  local child
  echo "$1"
  for child in $(pgrep -P "$1"); do tree "$child"; done
}

# A process that has ended, or ended and waits to be reaped.
gone() {
  [[ ! -e /proc/$1 ]] || [[ $(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null) == Z ]]
}

# Whether the process has a connection to an X display: the peer of one of
# its Unix stream sockets is a display's socket.
on_display() {
  local peers
  peers=$(ss -xpH state established | awk -v p="pid=$1," 'index($0, p) { print $7 }')
  [[ -n $peers ]] || return 1
  ss -xH state established | awk -v peers=" $(echo $peers) " \
    '$4 ~ /^@?\/tmp\/\.X11-unix\/X/ && index(peers, " " $5 " ") { found = 1 } END { exit !found }'
}

# The pid of the process in the tree below pid whose command line matches
# the pattern.
find_in_tree() {
  local p
  for p in $(tree "$1"); do
    # shellcheck disable=SC2053
    [[ $(ps -o args= -p "$p" 2>/dev/null) == $2 ]] && { echo "$p"; return 0; }
  done
  return 1
}

# What the run's processes look like on their command lines.
declare -A pattern=(
  [demo]="bash $demo"
  [monitor]='*/tolvexa-monitor'
  [Xvfb]='Xvfb *'
)

# The display of the "desktop session" cases.
exec {display_fd}< <(exec Xvfb -displayfd 1 -nolisten tcp 2>/dev/null)
desktop_xvfb=$!
trap 'kill "$desktop_xvfb" 2>/dev/null; rm -rf "$home"' EXIT
read -r -t 60 display_number <&"$display_fd" || { echo "FAIL: no Xvfb"; exit 1; }

failures=0
fail() {
  echo "FAIL [$case_name] $*"
  failures=$((failures + 1))
}

# name | started under | process that gets the signal | signal | an edge
# already on 5644 | xvfb-run signalled as a display reset does until it ends
cases=(
  'xvfb_run_stopped|xvfb-run|xvfb-run|TERM||'
  'demo_stopped_under_xvfb_run|xvfb-run|demo|TERM||'
  'demo_stopped_while_the_display_resets|xvfb-run|demo|TERM||resets'
  'demo_stopped|desktop|demo|TERM||'
  'demo_hung_up|desktop|demo|HUP||'
  'demo_interrupted|desktop|demo|INT||'
  'window_closed|desktop|monitor|TERM||'
  'edge_already_there_is_kept|xvfb-run|xvfb-run|TERM|edge|'
)

for c in "${cases[@]}"; do
  IFS='|' read -r case_name under target signal edge resets <<<"$c"
  wait_for_port
  edge_pid=
  if [[ -n $edge ]]; then
    "$BUILD_DIR/bin/tolvexa-edge-sim" >/dev/null &
    edge_pid=$!
    for _ in $(seq 300); do port_free || break; sleep 0.1; done
  fi

  # A background command of a script starts with SIGINT ignored, which a
  # shell cannot trap; a terminal's Ctrl-C finds it at its default.
  if [[ $under == xvfb-run ]]; then
    xvfb-run -a "$demo" >/dev/null 2>&1 &
  else
    DISPLAY=:$display_number env --default-signal=INT "$demo" >/dev/null 2>&1 &
  fi
  run=$!
  # Until the monitor is on its display (a minute at most).
  started=
  for _ in $(seq 300); do
    monitor=$(find_in_tree "$run" "${pattern[monitor]}")
    if [[ -n $monitor ]] && on_display "$monitor"; then
      started=1
      break
    fi
    sleep 0.2
  done
  processes=$(tree "$run")
  case $target in
    xvfb-run) pid=$run ;;
    *) pid=$(find_in_tree "$run" "${pattern[$target]}") ;;
  esac
  if [[ -z $started || -z $pid ]]; then
    fail "the demo did not open its monitor on the display (or no $target)"
    kill $processes 2>/dev/null
  else
    kill "-$signal" "$pid"
    signalled=$SECONDS
    if [[ -n $resets ]]; then
      until gone "$run" || ((SECONDS > signalled + 30)); do kill -USR1 "$run" 2>/dev/null; done
    fi
  fi

  # Up to 30 s: on a loaded machine xvfb-run stops its Xvfb only after the
  # demo's programs have gone, and each takes its time; a run that cleans up
  # leaves this loop as soon as the last one has gone.
  left=
  for _ in $(seq 300); do
    left=
    for p in $processes; do gone "$p" || left+="$p,"; done
    [[ -z $left ]] && break
    sleep 0.1
  done
  if [[ -n $left ]]; then
    fail "still running: $(ps -o pid=,args= -p "${left%,}" | tr '\n' ';')"
    kill -KILL ${left//,/ } 2>/dev/null
  fi
  wait "$run" 2>/dev/null

  if [[ -n $edge_pid ]]; then
    gone "$edge_pid" && fail "the edge that was there before the demo was stopped"
    kill "$edge_pid" 2>/dev/null
    wait "$edge_pid" 2>/dev/null
  fi
  # Every process of the run has ended, so whoever holds the port now is
  # another program (another test run on this machine), unless one was
  # missed.
  for _ in $(seq 30); do port_free && break; sleep 0.1; done
  if ! port_free; then
    holder=$(ss -Hulnp 'sport = :5644' | grep -o 'pid=[0-9]*' | head -n 1)
    if [[ -z $holder ]] || grep -qx "${holder#pid=}" <<<"$processes"; then
      fail "port 5644 is still taken ($holder)"
    fi
  fi
done

echo "${#cases[@]} cases, $failures failed"
((failures == 0))
