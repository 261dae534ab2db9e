#!/usr/bin/env bash
# check_manual_page.sh PROGRAM PAGE [TEXT...]
# The manual page formats without a warning, and names every long option that PROGRAM --help lists, so the
# page cannot fall behind the tool. Where --help lists the kinds of video read ("Videos read: ..."), the page and
# every TEXT (the README) list the same. Exits 77 (skipped) when groff is not installed.
set -uo pipefail
program=$1
page=$2
texts=("${@:3}")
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
kinds=$(grep -oE 'Videos read: .*' <<<"$help" | head -n 1)
if [[ -n $kinds ]]; then
  for text in "$page" "${texts[@]}"; do
    if ! grep -qF -- "$kinds" <(sed 's/\\-/-/g' "$text"); then
      echo "FAIL: $text does not list the kinds of video $(basename "$program") --help lists: $kinds"
      failures=1
    fi
  done
fi
((failures == 0)) && echo "$page describes every option of $(basename "$program")."
exit "$failures"
