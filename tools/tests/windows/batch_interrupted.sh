#!/usr/bin/env bash
# Ctrl-C stops the Windows batch tool after the files in flight: Wine hands the interrupt to the console's handlers as
# Windows does, and the tool says it was interrupted, exits with 1 and leaves every filed copy whole and no
# temporary file behind.
#
#   batch_interrupted.sh WINE_RUN WINDOWS_TOOL WORK
set -euo pipefail
wine_run=$1 windows_tool=$2 work=$3

rm -rf "$work"
mkdir -p "$work/source"
for i in $(seq 1 3000); do
  printf 'file %d\n' "$i" >"$work/source/f$i.txt"
done
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

"$wine_run" "$windows_tool" --jobs 1 "$(windows_path "$work/source")" "$(windows_path "$work/save")" \
  >"$work/out" 2>"$work/err" &
tool=$!
# Interrupted once the run is well under way.
for _ in $(seq 1 600); do
  if [[ -d $work/save ]] && (($(find "$work/save" -type f | wc -l) >= 20)); then
    break
  fi
  sleep 0.1
done
kill -INT "$tool"
status=0
wait "$tool" || status=$?
cat "$work/out"
filed=$(find "$work/save" -type f -name '*.txt' | wc -l)
failed=0
if ((status != 1)); then
  echo "exit status $status, not 1"
  failed=1
fi
if ! grep -q '^Interrupted: [0-9]* files were not handled' "$work/out" || ((filed >= 3000 || filed < 20)); then
  echo "the run was not stopped part way: $filed files filed"
  failed=1
fi
if [[ -n $(find "$work/save" -type f ! -name '*.txt') ]]; then
  echo "files other than the filed copies were left:"
  find "$work/save" -type f ! -name '*.txt'
  failed=1
fi
# Every copy is whole: its content names its own source.
while IFS= read -r copy; do
  if ! grep -qx "file [0-9]*" "$copy"; then
    echo "a damaged copy: $copy"
    failed=1
  fi
done < <(find "$work/save" -type f)
echo "$filed of 3000 files filed before the interrupt"
exit $failed
