#!/usr/bin/env bash
# Every option that a program's --help lists is in its man page.
#
# Usage: man_pages_test.bash DOCS_DIR PROGRAM...   (the page is DOCS_DIR/NAME.1)
set -uo pipefail

docs=$1
shift
# The monitor prints its help before it starts the toolkit.
export QT_QPA_PLATFORM=no-such-platform

failures=0 count=0
for program in "$@"; do
  name=$(basename "$program")
  help=$("$program" --help) || { echo "FAIL  $name --help failed"; failures=$((failures + 1)); continue; }
  # The page as text: groff's "\-" is a dash; font changes go.
  page=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$docs/$name.1")
  # The options of the help's option lines (those that begin with a dash
  # after their indent): "-t", "--mgmtport" and the like.
  options=$(grep -E '^ +-' <<<"$help" | grep -oE '(^|[ ,])--?[a-zA-Z][a-zA-Z-]*' |
            sed -E 's/^[ ,]//' | sort -u)
  [[ -n $options ]] || { echo "FAIL  $name: no options found in --help"; failures=$((failures + 1)); }
  for option in $options; do
    count=$((count + 1))
    if ! grep -qE -- "(^|[^a-zA-Z-])${option}([^a-zA-Z-]|$)" <<<"$page"; then
      echo "FAIL  $name: $option is in --help but not in $name.1"
      failures=$((failures + 1))
    fi
  done
done

echo "$count options, $failures missing"
((failures == 0))
