#!/usr/bin/env bash
# How the batch run scales with the number of files: 100,000 and then 1,000,000 files of 1 KB without EXIF (filed by
# their file times), 50 to a folder, each filed into an empty save folder beside cp -r of the same tree. Targets: the
# larger run's time per file at most 1.2x the smaller run's, and its peak memory at most linear (at most 10x the
# smaller run's). How cp -r's time per file grows is printed beside it: what the file system and the memory of the
# machine add for the larger tree, with any program. The trees are made once and kept for the next run of the script, but for the large one, which is
# deleted at the end (KEEP_LARGE=1 keeps it).
#
#   bench/batch_scale_bench.sh [WORK_FOLDER]
#
# Environment: BUILD_DIR (default build-bench in the checkout), SMALL (100000), LARGE (1000000), RUNS (2 timed runs
# of each; the median counts), JOBS (the tool's --jobs; default none: the tool's own choice), TIME_LIMIT (1.2),
# MEMORY_FACTOR_LIMIT (10, the ratio of the file counts). Exits with 1 when a target is missed. Needs about 10 GB of
# disk for the large tree and its copy.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build-bench}
work=${1:-${TMPDIR:-/tmp}/quorrin-batch-scale-bench}
small=${SMALL:-100000}
large=${LARGE:-1000000}
runs=${RUNS:-2}
jobs=${JOBS:-}
time_limit=${TIME_LIMIT:-1.2}
memory_factor_limit=${MEMORY_FACTOR_LIMIT:-$((large / small))}

echo "load before: $(uptime)"
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j2 --target make_photo_tree_bench quorrin-photo-batch >/dev/null
batch=$(find "$build" -name quorrin-photo-batch -type f -perm -u+x | head -n 1)
batch_options=()
if [[ -n $jobs ]]; then batch_options=(--jobs "$jobs"); fi
mkdir -p "$work"
out=$work/out

tree() {  # files: makes the tree once, prints its folder
  local src=$work/src-$1
  if [[ ! -f $src.made ]]; then
    rm -rf "$src"
    "$build/bench/make_photo_tree_bench" "$src" 0 $(($1 / 50)) "$1" 1 >/dev/null
    touch "$src.made"
  fi
  echo "$src"
}
seconds() {  # command...: its wall time
  rm -rf "$out"
  sync
  local TIMEFORMAT=%R measured
  measured=$({ time "$@" >/dev/null 2>>"$work/stderr.log"; } 2>&1)
  echo "$measured"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/stderr.log"
declare -A batch_s cp_s peak_kb
for files in "$small" "$large"; do
  src=$(tree "$files")
  seconds cp -r "$src" "$out" >/dev/null  # warms the page cache
  batch_runs=()
  cp_runs=()
  for ((run = 1; run <= runs; run++)); do
    cp_runs+=("$(seconds cp -r "$src" "$out")")
    batch_runs+=("$(seconds "$batch" "${batch_options[@]}" "$src" "$out")")
    filed=$(find "$out" -type f | wc -l)
    if [[ $filed != "$files" ]]; then
      echo "MISSED: the batch filed $filed of $files files (see $work/stderr.log)"
      exit 1
    fi
  done
  rm -rf "$out"
  sync
  peak_kb[$files]=$(/usr/bin/time -f '%M' "$batch" "${batch_options[@]}" "$src" "$out" 2>&1 >/dev/null | tail -n 1)
  rm -rf "$out"
  batch_s[$files]=$(median "${batch_runs[@]}")
  cp_s[$files]=$(median "${cp_runs[@]}")
  echo "$files files: batch ${batch_s[$files]} s (runs: ${batch_runs[*]}), cp -r ${cp_s[$files]} s" \
    "(runs: ${cp_runs[*]}), $(awk -v t="${batch_s[$files]}" -v n="$files" 'BEGIN { printf "%.1f", t / n * 1e6 }')" \
    "us per file, $(awk -v a="${batch_s[$files]}" -v b="${cp_s[$files]}" 'BEGIN { printf "%.2f", a / b }')x cp -r;" \
    "peak memory ${peak_kb[$files]} KB; $(uptime)"
done
if [[ -z ${KEEP_LARGE:-} ]]; then
  rm -rf "$work/src-$large" "$work/src-$large.made"
fi

status=0
per_file=$(awk -v a="${batch_s[$large]}" -v b="${batch_s[$small]}" -v m="$large" -v n="$small" \
  'BEGIN { printf "%.2f", (a / m) / (b / n) }')
memory=$(awk -v a="${peak_kb[$large]}" -v b="${peak_kb[$small]}" 'BEGIN { printf "%.2f", a / b }')
cp_per_file=$(awk -v a="${cp_s[$large]}" -v b="${cp_s[$small]}" -v m="$large" -v n="$small" \
  'BEGIN { printf "%.2f", (a / m) / (b / n) }')
echo "time per file, $large against $small files: ${per_file}x (target at most ${time_limit}x);" \
  "cp -r's time per file grows ${cp_per_file}x on this machine"
echo "peak memory, $large against $small files: ${memory}x (target at most ${memory_factor_limit}x: linear)"
if awk -v r="$per_file" -v l="$time_limit" 'BEGIN { exit !(r > l) }'; then
  echo "MISSED: the time per file grows more than ${time_limit}x"
  status=1
fi
if awk -v r="$memory" -v l="$memory_factor_limit" 'BEGIN { exit !(r > l) }'; then
  echo "MISSED: the peak memory grows faster than the number of files"
  status=1
fi
echo "load after: $(uptime)"
exit $status
