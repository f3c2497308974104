#!/usr/bin/env bash
# The systemd examples as systemd reads them: the single service and its
# timer, and an instance of the template service and its timer, checked by
# systemd-analyze verify, which must have nothing to say (it ends with 0
# even on an unknown key, and only warns). The services run the tool from
# the install prefix, which need not exist here: the copies checked run
# this build's tool instead. Skips (77) without systemd-analyze.
#
# Usage: systemd_units_test.bash SOURCE_UNITS_DIR BUILD_UNITS_DIR INSTALL_BINDIR TOOL
set -uo pipefail

source_units=$1 build_units=$2 install_bindir=$3 tool=$4
command -v systemd-analyze >/dev/null || { echo "SKIP  no systemd-analyze"; exit 77; }

dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
for service in tolvexa-prometheus.service tolvexa-prometheus@.service; do
  [[ -f $build_units/$service ]] || { echo "FAIL  $service was not configured"; exit 1; }
  sed "s|^ExecStart=$install_bindir/tolvexa-query |ExecStart=$tool |" "$build_units/$service" >"$dir/$service"
  grep -q "^ExecStart=$tool " "$dir/$service" || { echo "FAIL  $service: no ExecStart= of the tool"; exit 1; }
done
cp "$source_units/tolvexa-prometheus.timer" "$source_units/tolvexa-prometheus@.timer" "$dir/"
# An instance is what systemd loads from a template.
cp "$dir/tolvexa-prometheus@.service" "$dir/tolvexa-prometheus@office.service"
cp "$dir/tolvexa-prometheus@.timer" "$dir/tolvexa-prometheus@office.timer"

failures=0
for units in "tolvexa-prometheus.service tolvexa-prometheus.timer" \
             "tolvexa-prometheus@office.service tolvexa-prometheus@office.timer"; do
  args=()
  for unit in $units; do args+=("$dir/$unit"); done
  said=$(cd "$dir" && systemd-analyze verify --man=no "${args[@]}" 2>&1)
  status=$?
  if [[ $status -ne 0 || -n $said ]]; then
    echo "FAIL  $units (status $status):"
    echo "$said"
    failures=$((failures + 1))
  else
    echo "ok    $units"
  fi
done
exit $((failures > 0))
