#!/usr/bin/env bash
# Every text of the window has its translation: lupdate, run on a copy of
# each .ts as the lupdate target runs it, finds no text that is new or
# unfinished. A text added to the sources without its translation fails
# here, naming it.
#   translations_test.bash LUPDATE SOURCE_DIR TS_FILE...
set -euo pipefail
lupdate=$1 source=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for ts in "$@"; do
  copy=$work/$(basename "$ts")
  cp "$ts" "$copy"
  (cd "$source" && "$lupdate" -silent -I src -locations none -no-obsolete \
    src/ui_statview.h src/ui_statview src/main -ts "$copy")
  # The source line comes before its translation: a unfinished one is
  # printed with the text it translates.
  missing=$(grep -B3 'type="unfinished"' "$copy" | grep -o '<source>.*</source>' || true)
  if [[ -n $missing ]]; then
    echo "$(basename "$ts"): texts without a translation (run the lupdate target and translate them):"
    printf '%s\n' "$missing" | sed 's/<\/\?source>//g; s/^/  /'
    status=1
  fi
done
exit $status
