#!/usr/bin/env bash
# The Windows batch tool, run under Wine over the camera samples, files exactly what the Linux tool files from the
# same files: the same folders and names, the same bytes and last-write times, the same report rows (its Windows
# paths read as the Linux ones) and the same exit status; once copying into month folders, once moving into year
# folders. The samples are laid out so that the runs meet every road: EXIF dates and file times, names beyond ASCII,
# a second card whose pictures take numbered names, and copies already there.
#
#   batch_runs_compared.sh WINE_RUN WINDOWS_TOOL LINUX_TOOL SAMPLES WORK
#
# QUORRIN_TESTDATA names another sample folder, as for the other tests. Exit status 77 (skipped) when the sample
# folder is missing; 1 with the differences when the runs differ. Both runs name their folders beyond ASCII, and the
# save folder lies deep enough that Windows needs its long-path form.
set -euo pipefail
wine_run=$1 windows_tool=$2 linux_tool=$3 samples=${QUORRIN_TESTDATA:-$4} work=$5

if [[ ! -f $samples/manifest.csv ]]; then
  echo "no camera samples at $samples: skipped"
  exit 77
fi
if [[ ! -x $linux_tool ]]; then
  echo "the Linux batch tool is missing: $linux_tool (build it first, or set QUORRIN_LINUX_BATCH_PROGRAM)" >&2
  exit 1
fi
# One local clock for both runs.
export TZ=UTC

rm -rf "$work"
mkdir -p "$work/source/卡 1/DCIM" "$work/source/卡 2" "$work/source/相同"
cp "$samples"/* "$work/source/卡 1/DCIM/"
# A second card: the first ten pictures again under their own names, each a byte longer: other content, same target.
find "$samples" -maxdepth 1 -type f -name '*.jpg' | sort | head -n 10 | while IFS= read -r picture; do
  name=$(basename "$picture")
  { cat "$picture"; printf 'x'; } >"$work/source/卡 2/$name"
done
# The same five pictures once more, byte for byte (and, below, time): already there once the first is filed.
find "$samples" -maxdepth 1 -type f -name '*.jpg' -print0 | sort -z | head -z -n 5 | xargs -0 cp -t "$work/source/相同/"
# Every file its own last-write time, a day apart, so that the files without a picture date are filed by it.
day=0
find "$work/source" -type f | sort | while IFS= read -r file; do
  touch -d "@$((981173106 + day * 86400))" "$file"
  day=$((day + 1))
done
# The pictures once more keep the times of the first: the same file in content and time.
for again in "$work/source/相同"/*; do
  touch -r "$work/source/卡 1/DCIM/$(basename "$again")" "$again"
done

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# The save folder lies deep enough that the filed paths pass Windows' old limit of 260 characters.
long_folder=$(printf '%s/' "存档 $(printf 'a%.0s' {1..60})" "$(printf 'b%.0s' {1..70})" "$(printf 'c%.0s' {1..70})")
long_folder=${long_folder%/}

# Every file of a tree: its path, size, last-write time (to the nanosecond) and content.
tree_of() {
  (cd "$1" && find . -type f -printf '%P\t%s\t%T@\n' | sort && find . -type f -print0 | sort -z |
    xargs -0 -r md5sum)
}

failed=0
# Runs both tools with the options given, each over its own copy of the source, and compares what they did.
compare_runs() {
  local what=$1
  shift
  local options=("$@") system
  for system in linux windows; do
    rm -rf "${work:?}/$system"
    mkdir -p "$work/$system"
    cp -a "$work/source" "$work/$system/源 照片"
  done
  local linux_status=0 windows_status=0
  "$linux_tool" "${options[@]}" --report "$work/linux/report.csv" "$work/linux/源 照片" "$work/linux/$long_folder" \
    >"$work/linux/out" 2>"$work/linux/err" || linux_status=$?
  "$wine_run" "$windows_tool" "${options[@]}" --report "$(windows_path "$work/windows/report.csv")" \
    "$(windows_path "$work/windows/源 照片")" "$(windows_path "$work/windows/$long_folder")" \
    >"$work/windows/out" 2>"$work/windows/err" || windows_status=$?

  echo "== $what: Linux exit $linux_status, Windows exit $windows_status"
  sed -n 's/^\(Filed\|Renewed\|Filed under\)/  Linux:   &/p' "$work/linux/out"
  sed -n 's/^\(Filed\|Renewed\|Filed under\)/  Windows: &/p' "$work/windows/out"
  if ((linux_status != windows_status)); then
    echo "the exit status differs"
    cat "$work/windows/err"
    failed=1
  fi
  if ! grep -q '^"\?Z:\\' "$work/windows/report.csv"; then
    echo "the Windows report names no Windows path"
    failed=1
  fi
  # The rows with the Windows paths read as Linux ones, each run's folder named alike.
  sed -e "s|$work/linux/|RUN/|g" "$work/linux/report.csv" >"$work/linux/rows"
  sed -e 's|Z:\\|/|g' -e 's|\\|/|g' -e "s|$work/windows/|RUN/|g" "$work/windows/report.csv" >"$work/windows/rows"
  if ! diff -u "$work/linux/rows" "$work/windows/rows"; then
    echo "the report rows differ"
    failed=1
  fi
  local part
  for part in "$long_folder" "源 照片"; do
    tree_of "$work/linux/$part" >"$work/linux/tree"
    tree_of "$work/windows/$part" >"$work/windows/tree"
    if ! diff -u "$work/linux/tree" "$work/windows/tree"; then
      echo "what the runs left in $part differs"
      failed=1
    fi
  done
  # A run that filed nothing, or met only one road, proves little.
  local road
  for road in ',exif' ',file times' '_2\.' 'already there'; do
    if ! grep -q "$road" "$work/linux/rows"; then
      echo "the run met no file of the kind '$road'"
      failed=1
    fi
  done
  local longest
  longest=$(sed -n 's|^[^,]*,"\?\([^,"]*\).*|\1|p' "$work/windows/report.csv" | awk '{ print length }' | sort -n | tail -1)
  echo "  $(($(wc -l <"$work/linux/rows") - 1)) report rows and the trees compared; the longest Windows target has" \
    "$longest characters"
}

compare_runs "copied into month folders" --jobs 2
compare_runs "moved into year folders" --move --no-month-folders --jobs 2
exit $failed
