#!/usr/bin/env bash
# validate_metadata.sh desktop FILE | metainfo FILE
# Runs the freedesktop validator for the menu entry or the AppStream metadata. Any message counts as a failure,
# hints and pedantic remarks aside. Exits 77 (skipped) when the validator is not installed.
set -uo pipefail
kind=$1
file=$2
case $kind in
  desktop)
    command -v desktop-file-validate >/dev/null || { echo "desktop-file-validate is not installed"; exit 77; }
    output=$(desktop-file-validate --no-hints "$file" 2>&1)
    status=$?
    ;;
  metainfo)
    command -v appstreamcli >/dev/null || { echo "appstreamcli is not installed"; exit 77; }
    # --no-net: the home page is a placeholder address and CI may have no network.
    output=$(appstreamcli validate --no-net --no-color "$file" 2>&1)
    status=$?
    # Remarks of the "info" level (I:) are suggestions; warnings (W:) and errors (E:) fail.
    if grep -qE '^[WE]: ' <<<"$output"; then status=1; fi
    ;;
  *)
    echo "unknown kind: $kind"
    exit 2
    ;;
esac
echo "$output"
if [[ $kind == desktop && -n $output ]]; then status=1; fi
exit "$status"
