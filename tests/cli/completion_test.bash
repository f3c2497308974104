#!/usr/bin/env bash
# Drives the bash completion of tolvexa-query the way bash does: each case is
# a command line typed up to the cursor; the words bash would hand to the
# completion function are set in COMP_WORDS, COMP_CWORD, COMP_LINE and
# COMP_POINT, and the offered words are compared (in sorted order).
#
# The commands and columns come from the tool's --help, so the tool under
# test comes first on PATH.
#
# Usage: completion_test.bash COMPLETION_FILE TOOL_DIR
set -uo pipefail
PATH=$2:$PATH

# shellcheck source=/dev/null
source "$1" || exit 1

commands='edges help supernodes'
columns='current desc ip4addr macaddr mode sockaddr uptime version'

# line | offered words
cases=(
  'tolvexa-query |'"$commands"
  'tolvexa-query s|supernodes'
  # option values given as a separate word, and with "=" (which bash splits
  # off as a word of its own); a key may hold ":" (split off too)
  'tolvexa-query -t 5644 |'"$commands"
  'tolvexa-query --mgmtport 5644 |'"$commands"
  'tolvexa-query --mgmtport=5644 |'"$commands"
  'tolvexa-query --mg=5644 e|edges'
  'tolvexa-query -k a:b |'"$commands"
  'tolvexa-query --key=a:b:c |'"$commands"
  'tolvexa-query --key= |'"$commands"
  'tolvexa-query -k |'
  'tolvexa-query --key=|'
  'tolvexa-query --mgmtport |'
  'tolvexa-query -k -t |'"$commands"
  # --orderby takes a column, also when shortened as far as it stays unique
  'tolvexa-query --orderby |'"$columns"
  'tolvexa-query --orderby=|'"$columns"
  'tolvexa-query --orderby=ma|macaddr'
  'tolvexa-query --o |'"$columns"
  'tolvexa-query --or=u|uptime'
  'tolvexa-query edges --orderby d|desc'
  # the columns of the command typed, before or after --orderby
  'tolvexa-query edges --orderby u|'
  'tolvexa-query edges --orderby=u|'
  'tolvexa-query supernodes --orderby |current macaddr sockaddr uptime version'
  'tolvexa-query -t 1 edges -d --or=|desc ip4addr macaddr mode sockaddr'
  'tolvexa-query help --orderby |'
  'tolvexa-query verbose --orderby |'
  'tolvexa-query --orderby desc |'"$commands"
  # past the command the edge's arguments are free text
  'tolvexa-query edges |'
  'tolvexa-query --write verbose |'
  'tolvexa-query -- |'"$commands"
  'tolvexa-query -- -x |'
  # option names
  'tolvexa-query --ver|--version'
  'tolvexa-query --r|--raw --read'
  'tolvexa-query --sub --r|--raw'
  'tolvexa-query -k --sub --r|--raw --read'
  'tolvexa-query -- --r|'
  # the metrics: no command beside them, --textfile takes a file name
  'tolvexa-query --p|--prometheus'
  'tolvexa-query --te|--textfile'
  'tolvexa-query --prometheus |'
  'tolvexa-query --prometheus --r|--read'
  'tolvexa-query edges --p|'
  'tolvexa-query --textfile /dev/nul|/dev/null'
  'tolvexa-query --textf=/dev/nul|/dev/null'
  'tolvexa-query --textfile x.prom |'
  'tolvexa-query --textfile x.prom -t 1 |'
  'tolvexa-query --t |'"$commands"
  # --edge-name: a free name, for the metrics alone
  'tolvexa-query --e|--edge-name'
  'tolvexa-query --edge-name |'
  'tolvexa-query --edge-name office |'
  'tolvexa-query --edge-name office --p|--prometheus'
  'tolvexa-query --ed=office --te|--textfile'
  'tolvexa-query --prometheus --e|--edge-name'
  'tolvexa-query --textfile x.prom --edge-name office -t 1 |'
  'tolvexa-query edges --e|'
)

# Splits a line into the words bash gives a completion function, for lines
# without quotes: at blanks, and around each run of "=" or ":" (both in
# COMP_WORDBREAKS); a blank before the cursor starts an empty word.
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
  _tolvexa_query
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' ')
  if [[ $got != "$want" ]]; then
    printf 'FAIL  [%s]\n      offered: [%s]\n      expected: [%s]\n' "$line" "$got" "$want"
    failures=$((failures + 1))
  fi
done

echo "${#cases[@]} cases, $failures failed"
((failures == 0))
