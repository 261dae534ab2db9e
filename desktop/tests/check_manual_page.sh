#!/usr/bin/env bash
# check_manual_page.sh PROGRAM PAGE
# The manual page formats without a warning, and names every long option that PROGRAM --help lists, so the
# page cannot fall behind the tool. Exits 77 (skipped) when groff is not installed.
set -uo pipefail
program=$1
page=$2
command -v groff >/dev/null || { echo "groff is not installed"; exit 77; }

failures=0
warnings=$(groff -k -Tutf8 -man -ww -z "$page" 2>&1)
if [[ -n $warnings ]]; then
  echo "FAIL: $page formats with warnings:"
  echo "$warnings"
  failures=1
fi

help=$("$program" --help)
if (($? != 0)); then
  echo "FAIL: $program --help did not exit with 0"
  failures=1
fi
# In troff source a hyphen is written \- ; compare the page's text with the escapes taken out.
page_text=$(sed 's/\\-/-/g' "$page")
for option in $(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u); do
  if ! grep -qF -- "$option" <<<"$page_text"; then
    echo "FAIL: $page does not describe $option, which $program --help lists"
    failures=1
  fi
done
((failures == 0)) && echo "$page describes every option of $(basename "$program")."
exit "$failures"
