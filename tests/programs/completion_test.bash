#!/usr/bin/env bash
# Drives the bash completion of tolvexa-edge-sim and tolvexa-monitor as bash
# does, for a table of command lines typed up to the cursor, against the
# programs of this build (the completion reads their --help).
#
# Usage: completion_test.bash COMPLETION_FILE BIN_DIR [with-monitor]
set -uo pipefail
PATH=$2:$PATH
export QT_QPA_PLATFORM=no-such-platform

# shellcheck source=/dev/null
source "$1" || exit 1

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
touch "$tmp/rows.json"

# line | offered words (sorted)
cases=(
  'tolvexa-edge-sim --ver|--verbose --version'
  'tolvexa-edge-sim --end|--endless'
  # every option word of the help's option lines
  'tolvexa-edge-sim -|'"$(tolvexa-edge-sim --help | grep -oE '^ +(-[a-z], )?--[a-z-]+' |
                           grep -oE -- '--?[a-z][a-z-]*' | sort | paste -sd ' ')"
  'tolvexa-edge-sim --port |'
  'tolvexa-edge-sim --port 5 --sil|--silent'
  "tolvexa-edge-sim --rows-file $tmp/ro|$tmp/rows.json"
  "tolvexa-edge-sim --rows-file=$tmp/ro|$tmp/rows.json"
  'tolvexa-edge-sim --verbose |'
)
if [[ ${3:-} == with-monitor ]]; then
  cases+=(
    'tolvexa-monitor -|--help --key --mgmtport --version -h -k -t'
    'tolvexa-monitor --m|--mgmtport'
    'tolvexa-monitor -t |'
    'tolvexa-monitor --key=|'
    'tolvexa-monitor -t 5 --v|--version'
  )
fi

# Splits a line as bash does for a completion function (no quotes): at
# blanks, and around each run of "=" or ":"; a blank at the end starts an
# empty word.
set_comp_words() {
  local line=$1
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -ra COMP_WORDS <<<"$(sed -E 's/[=:]+/ & /g' <<<"$line")"
  [[ $line == *[[:blank:]] ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
}

failures=0
for c in "${cases[@]}"; do
  line=${c%%|*}
  want=${c#*|}
  set_comp_words "$line"
  COMPREPLY=()
  _tolvexa_from_help
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | paste -sd ' ')
  if [[ $got != "$want" ]]; then
    printf 'FAIL  [%s]\n      offered: [%s]\n      expected: [%s]\n' "$line" "$got" "$want"
    failures=$((failures + 1))
  fi
done

echo "${#cases[@]} cases, $failures failed"
((failures == 0))
