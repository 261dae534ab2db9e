#!/usr/bin/env bash
# Every text the window marks for translation has its entry in each catalogue source, and no entry is left for a text
# that is gone: lupdate, run over the code into a copy of each catalogue, must change nothing. A difference means the
# catalogue is out of date: run `cmake --build BUILD --target quorrin_update_translations` and translate what it marks
# unfinished.
# usage: check_translations.sh LUPDATE SOURCE_FOLDER CATALOGUE...
set -euo pipefail
lupdate=$1
sources=$2
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for catalogue in "$@"; do
  copy=$scratch/$(basename "$catalogue")
  cp "$catalogue" "$copy"
  "$lupdate" -silent -locations none -no-obsolete "$sources" -ts "$copy"
  if ! diff -u "$catalogue" "$copy"; then
    echo "$catalogue is out of date with the texts in $sources" >&2
    status=1
  fi
  if grep -n 'type="unfinished"' "$catalogue"; then
    echo "$catalogue has texts without a translation" >&2
    status=1
  fi
done
exit $status
