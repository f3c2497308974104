#!/usr/bin/env bash
# The three programs read ports and options by one rule: the same text gets
# the same exit status and the same message, the program's name aside.
# Each case is a text (or an option word) run through every program; a
# usage error (status 2) prints the program's usage line first, then
# "PROGRAM: error: MESSAGE"; a failure (status 1) prints the message.
#
# Usage: command_line_test.bash TOOL SIMULATOR [MONITOR]
set -uo pipefail

tool=$1 sim=$2 monitor=${3:-}
# Past its options the monitor would start the toolkit: with a platform
# that does not exist it aborts instead of opening a window.
export QT_QPA_PLATFORM=no-such-platform TOLVEXA_KEY=

failures=0 count=0
fail() {
  printf 'FAIL  %s\n' "$*"
  failures=$((failures + 1))
}

# run PROGRAM ARGS...: sets status, out and err. No case may reach the
# network: one that did would wait for an answer, so a time limit catches it.
run() {
  local errfile
  errfile=$(mktemp)
  out=$(timeout 5 "$@" 2>"$errfile")
  status=$?
  err=$(cat "$errfile")
  rm -f "$errfile"
}

# expect NAME STATUS MESSAGE PROGRAM ARGS...
expect() {
  local name=$1 want_status=$2 message=$3
  shift 3
  local program=$1 prog
  prog=$(basename "$program")
  count=$((count + 1))
  run "$@"
  local what="$prog ${*:2}"
  ((status == want_status)) || fail "[$what] status $status, expected $want_status: $err"
  case $want_status in
    2)
      [[ $err == "usage: $prog "* ]] || fail "[$what] no usage line first: $err"
      [[ $err == *"$prog: error: $message"* ]] || fail "[$what] expected '$message': $err"
      ;;
    1) [[ $err == *"$message" || $err == *"$message"$'\n'* ]] || fail "[$what] expected '$message': $err" ;;
  esac
  [[ -z $out ]] || fail "[$what] printed on stdout: $out"
}

# Port texts: TEXT|STATUS|MESSAGE. A usage error's message follows
# "option LABEL: " (the option's name differs: the simulator has --port).
ports=(
  '5x|2|invalid integer value '"'5x'"
  '|2|invalid integer value '"''"
  '+5|2|invalid integer value '"'+5'"
  ' 5|2|invalid integer value '"' 5'"
  '0x10|2|invalid integer value '"'0x10'"
  '65536|1|port 65536 is not a UDP port number (1 to 65535)'
  '-1|1|port -1 is not a UDP port number (1 to 65535)'
  '99999999999999999999|1|port 99999999999999999999 is not a UDP port number (1 to 65535)'
  '0|1|port 0 is not a UDP port number (1 to 65535)'
)
for c in "${ports[@]}"; do
  IFS='|' read -r text want message <<<"$c"
  label_message=$message
  [[ $want == 2 ]] && label_message="option -t/--mgmtport: $message"
  expect "port" "$want" "$label_message" "$tool" -t "$text" edges
  [[ -n $monitor ]] && expect "port" "$want" "$label_message" "$monitor" -t "$text"
  # To the simulator, port 0 asks for any free port (tested below).
  if [[ $text != 0 ]]; then
    [[ $want == 2 ]] && label_message="option --port: $message"
    expect "port" "$want" "$label_message" "$sim" --port "$text"
  fi
done

# The simulator's --port 0 listens on a free port.
count=$((count + 1))
run "$sim" --port 0 --event-interval-ms 1000
[[ $status == 124 && $out == "tolvexa-edge-sim listening on 127.0.0.1:"[1-9]* ]] ||
  fail "[tolvexa-edge-sim --port 0] status $status: $out $err"

# expect_secret_kept NAME STATUS MESSAGE PROGRAM ARGS...: expect, and the
# word SECRET appears nowhere in what the program wrote.
expect_secret_kept() {
  expect "$@"
  [[ $err != *SECRET* ]] || fail "[$(basename "$4") ${*:5}] wrote the secret: $err"
}

# Unknown options and missing values: getopt's wording, in every program.
# An unknown option is named without a value given with "=", which may be
# a password under a mistyped name.
for spelling in --bogus -x --bogus=1 --kye=SECRET; do
  word=${spelling%%=*}
  for program in "$tool" "$monitor" "$sim"; do
    [[ -n $program ]] || continue
    args=("$spelling")
    [[ $program == "$tool" ]] && args+=(edges)
    expect_secret_kept "unknown" 2 "unrecognized option '$word'" "$program" "${args[@]}"
  done
done
expect_secret_kept "ambiguous" 2 "ambiguous option '--r' could match --raw, --read" "$tool" --r=SECRET edges

# A value that begins with "--" as the next word is the next option that a
# missing value would swallow: a usage error naming the missing value. A
# key is never quoted, since the word may be the key itself.
#   PROGRAM-LETTER|MESSAGE|ARGS... (t tool, m monitor, s simulator)
after_key=', but the word after it begins with "--"'
missing_values=(
  't|option --edge-name needs a value (NAME), but it is followed by the option '"'--textfile'"'|--edge-name --textfile out.prom'
  't|option --textfile needs a value (FILE), but it is followed by the option '"'--edge-name'"'|--textfile --edge-name x'
  't|option --orderby needs a value (MEMBER), but it is followed by the option '"'--raw'"'|--orderby --raw edges'
  "t|option -k/--key needs a value (KEY)$after_key|-k --SECRET edges"
  "t|option -k/--key needs a value (KEY)$after_key|edges --key --SECRET"
  "t|option -k/--key needs a value (KEY)$after_key|-dk --SECRET edges"
  "t|option -k/--key needs a value (KEY)$after_key|--ke -- edges"
  "m|option -k/--key needs a value (KEY)$after_key|-k --SECRET"
  "m|option -k/--key needs a value (KEY)$after_key|--key --SECRET"
  "s|option --key needs a value (KEY)$after_key|--key --SECRET"
)
for c in "${missing_values[@]}"; do
  IFS='|' read -r which message words <<<"$c"
  read -ra args <<<"$words"
  case $which in
    t) program=$tool ;;
    m) program=$monitor ;;
    s) program=$sim ;;
  esac
  [[ -n $program ]] || continue
  expect_secret_kept "missing value" 2 "$message" "$program" "${args[@]}"
done
expect "missing" 2 "option -t/--mgmtport needs a value" "$tool" edges -t
expect "missing" 2 "option -k/--key needs a value" "$tool" edges --key
[[ -n $monitor ]] && expect "missing" 2 "option -t/--mgmtport needs a value" "$monitor" -t
[[ -n $monitor ]] && expect "missing" 2 "option -k/--key needs a value" "$monitor" --key
expect "missing" 2 "option --port needs a value" "$sim" --port
expect "flag value" 2 "option -h/--help takes no value" "$tool" --help=1 edges
[[ -n $monitor ]] && expect "flag value" 2 "option -h/--help takes no value" "$monitor" --help=1
expect "flag value" 2 "option -h/--help takes no value" "$sim" --help=1

echo "$count cases, $failures failed"
((failures == 0))
