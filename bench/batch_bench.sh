#!/usr/bin/env bash
# Times the batch run (copy mode with month folders, as the window files by default) side by side with `cp -r`
# of the same tree (the copy limit) and with exiftool's date-folder idiom, on one generated tree of camera-sized
# JPEGs with EXIF dates and models, plus files without EXIF. Each timed run of cp is paired with one run of every
# other contender, in an order drawn afresh for each round:
#   batch   a first run into an empty save folder
#   rerun   the same run again onto its own output, where everything is already filed
#   dryrun  --dry-run into an empty save folder
#   window  the window's run: the real main window (under Xvfb, or offscreen without it), the tree dropped onto it,
#           then the press of the start button to the end of the run; compared with the batch tool's whole run
#
#   bench/batch_bench.sh [WORK_FOLDER]
#
# Environment: BUILD_DIR (default build-bench in the checkout), PICTURES (2000), FOLDERS (100),
# WITHOUT_EXIF (50), KILOBYTES (300), CAMERA_JPEG (a camera picture whose whole EXIF block, maker notes
# included, every picture carries; default none: a small block with just the date and model), RUNS (5 timed runs
# each; the median counts), EXIFTOOL_RUNS (1; 0 leaves exiftool out), WINDOW (1; 0 leaves the window out), JOBS
# (the tool's --jobs; default none: the tool's own choice, which the window makes too), BATCH_OPTIONS (further options
# for every run of the tool, split at spaces, e.g. "--skip-duplicates"; the window's run does not take them).
# Targets, as multiples of cp -r's wall time (set empty, a limit is shown but not checked): BATCH_LIMIT (0.9),
# RERUN_LIMIT (0.8), DRYRUN_LIMIT (0.25); WINDOW_LIMIT (1.15): the window's run as a multiple of the batch tool's
# whole run; the batch must also be at least 25x faster than exiftool. PEAK_KB_LIMIT (13926, twice the 6.8 MB the
# tree took before the runs filed on several threads): the batch's peak memory in KB; MEMORY_LIMIT (not checked
# unless set): the same as a multiple of the bytes of the path list. The script exits with 1 when a target is missed.
#
# The machine's load average is printed before and after: figures taken while other work runs are not the ones to
# hold the targets against.
#
# The case of many small files (files of 1 KB without EXIF, filed by their file times):
# PICTURES=0 WITHOUT_EXIF=100000 FOLDERS=2000 KILOBYTES=1 EXIFTOOL_RUNS=0 WINDOW=0 BATCH_LIMIT=1.2 RERUN_LIMIT= \
#   DRYRUN_LIMIT= PEAK_KB_LIMIT= MEMORY_LIMIT=3 bench/batch_bench.sh
# (bench/batch_scale_bench.sh compares 100,000 such files with 1,000,000.)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build-bench}
work=${1:-${TMPDIR:-/tmp}/quorrin-batch-bench}
pictures=${PICTURES:-2000}
folders=${FOLDERS:-100}
without_exif=${WITHOUT_EXIF:-50}
kilobytes=${KILOBYTES:-300}
camera_jpeg=${CAMERA_JPEG:-}
runs=${RUNS:-5}
exiftool_runs=${EXIFTOOL_RUNS:-1}
with_window=${WINDOW:-1}
jobs=${JOBS:-}
read -r -a extra_options <<<"${BATCH_OPTIONS:-}"
batch_limit=${BATCH_LIMIT-0.9}
rerun_limit=${RERUN_LIMIT-0.8}
dryrun_limit=${DRYRUN_LIMIT-0.25}
window_limit=${WINDOW_LIMIT-1.15}
peak_kb_limit=${PEAK_KB_LIMIT-13926}
memory_limit=${MEMORY_LIMIT:-}

echo "load before: $(uptime)"
if ((exiftool_runs > 0)); then
  command -v exiftool >/dev/null || { echo "exiftool is needed (Debian package libimage-exiftool-perl)" >&2; exit 2; }
fi

# Build the generator and the batch program: the command-line tool when the checkout has it, else the driver.
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
targets=(make_photo_tree_bench batch_driver_bench)
have_tool=0
# (The list is taken whole first: grep -q would stop reading early and fail the pipe.)
build_targets=$(cmake --build "$build" --target help 2>/dev/null || true)
if grep -q 'quorrin-photo-batch' <<<"$build_targets"; then
  targets+=(quorrin-photo-batch)
  have_tool=1
fi
if ((with_window)) && grep -q 'window_batch_run' <<<"$build_targets"; then
  targets+=(window_batch_run)
else
  with_window=0
fi
cmake --build "$build" -j2 --target "${targets[@]}" >/dev/null
batch=$build/bench/batch_driver_bench
batch_options=()
if ((have_tool)); then
  batch=$(find "$build" -name quorrin-photo-batch -type f -perm -u+x | head -n 1)
  if [[ -n $jobs ]]; then batch_options=(--jobs "$jobs"); fi
  batch_options+=("${extra_options[@]}")
fi

# The window runs on a display of its own (Xvfb), or offscreen where there is no Xvfb.
xvfb_pid=
cleanup() { if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi; }
trap cleanup EXIT
window_env=(env QT_QPA_PLATFORM=offscreen)
if ((with_window)) && command -v Xvfb >/dev/null; then
  display=$((100 + $$ % 400))
  Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  sleep 1
  window_env=(env -u QT_QPA_PLATFORM DISPLAY=":$display")
fi

# The tree is made once per shape and kept for the next run of the script.
src=$work/src
stamp=$work/.made-$pictures-$folders-$without_exif-$kilobytes-$(basename "${camera_jpeg:-none}" | tr -c 'A-Za-z0-9._\n' _)
if [[ ! -f $stamp ]]; then
  rm -rf "$src" "$work"/.made-*
  mkdir -p "$work"
  "$build/bench/make_photo_tree_bench" "$src" "$pictures" "$folders" "$without_exif" "$kilobytes" \
    ${camera_jpeg:+"$camera_jpeg"} >/dev/null
  touch "$stamp"
fi
file_count=$(find "$src" -type f | wc -l)
megabytes=$(du -sm "$src" | cut -f1)

out=$work/out
# Runs a command once and prints its wall time and its processor time (user and system, children included) in
# seconds. On a machine shared with other work the processor time is the steadier figure: the wall time also
# counts the waits for a free processor. The output folder is emptied first unless KEEP_OUT is set.
timed() {
  if [[ -z ${KEEP_OUT:-} ]]; then rm -rf "$out"; fi
  sync
  local TIMEFORMAT='%R %U %S' measured
  measured=$({ time "$@" >/dev/null 2>>"$work/stderr.log"; } 2>&1)
  awk '{ printf "%.3f %.3f", $1, $2 + $3 }' <<<"$measured"
}
# The window's run as the window program times it (the press of the start button to the end), after the drop.
window_timed() {
  rm -rf "$out"
  sync
  local report
  report=$("${window_env[@]}" "$build/bench/window_batch_run" "$src" "$out" 2>>"$work/stderr.log") ||
    echo "MISSED: the window's run did not end with 完成: $report" >>"$work/window-failures.log"
  awk '/^scan / { printf "%.3f %.3f", $4, $6 }' <<<"$report"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
count_out() { find "$out" -type f | wc -l; }

: >"$work/stderr.log"
: >"$work/window-failures.log"
timed cp -r "$src" "$out" >/dev/null  # warms the page cache for every contender alike

declare -A wall cpu
record() {  # name, "wall cpu"
  wall[$1]+="${2% *} "
  cpu[$1]+="${2#* } "
}
measure() {  # name, command...
  local name=$1
  shift
  record "$name" "$(timed "$@")"
}
contenders=(cp batch)
if ((have_tool)); then contenders+=(rerun dryrun); fi
if ((with_window)); then contenders+=(window); fi
# Each round runs every contender once, in an order of its own: a machine whose speed comes and goes in waves (other
# work, memory management) then slows no contender more than the others. The re-run follows the first run it re-runs.
rounds=(cp batch)
if ((have_tool)); then rounds+=(dryrun); fi
if ((with_window)); then rounds+=(window); fi
for ((run = 1; run <= runs; run++)); do
  for contender in $(printf '%s\n' "${rounds[@]}" | shuf); do
    case $contender in
      cp) measure cp cp -r "$src" "$out" ;;
      batch)
        measure batch "$batch" "${batch_options[@]}" "$src" "$out"
        batch_files=$(count_out)
        if ((have_tool)); then
          KEEP_OUT=1 measure rerun "$batch" "${batch_options[@]}" "$src" "$out"
          rerun_files=$(count_out)
        fi
        ;;
      dryrun) measure dryrun "$batch" "${batch_options[@]}" --dry-run "$src" "$out" ;;
      window)
        record window "$(window_timed)"
        window_files=$(count_out)
        ;;
    esac
  done
done
rm -rf "$out"
peak_kb=
if [[ -x /usr/bin/time ]] && /usr/bin/time -f '%M' -o "$work/peak" "$batch" "${batch_options[@]}" "$src" "$out" \
  >/dev/null 2>&1; then
  peak_kb=$(tail -n 1 "$work/peak")
fi
rm -rf "$out"
if ((exiftool_runs > 0)); then
  contenders+=(exiftool)
  for ((run = 1; run <= exiftool_runs; run++)); do
    measure exiftool exiftool -r -o "$out/" -d "$out/%Y/%m/%Y%m%d_%H%M%S%%-c.%%e" \
      '-FileName<FileModifyDate' '-FileName<DateTimeOriginal' "$src"
    exiftool_files=$(count_out)
  done
  rm -rf "$out"
fi

declare -A wall_s cpu_s
# shellcheck disable=SC2086 # each list is split into its runs on purpose
for name in "${contenders[@]}"; do
  wall_s[$name]=$(median ${wall[$name]})
  cpu_s[$name]=$(median ${cpu[$name]})
done
ratio() { awk -v a="$1" -v b="$2" -v p="$3" 'BEGIN { printf "%." p "f", a / b }'; }
path_bytes=$(find "$src" -type f | wc -c)

echo "tree: $file_count files, $megabytes MB ($pictures JPEGs with EXIF in $folders folders, $without_exif without)," \
  "EXIF block: ${camera_jpeg:-date and model only}"
echo "batch program: $batch ${batch_options[*]:-(its own choice of jobs)}; processors: $(nproc)"
echo "medians of $runs paired runs in seconds; wall time, then processor time (the window: its run, from the press)"
for name in "${contenders[@]}"; do
  printf '%-9s %7s wall %7s cpu   (wall runs: %s)\n' "$name" "${wall_s[$name]}" "${cpu_s[$name]}" "${wall[$name]}"
done
echo "files filed: batch $batch_files, rerun ${rerun_files:-?}, window ${window_files:-?}," \
  "exiftool ${exiftool_files:-?} of $file_count"
echo "batch peak memory: ${peak_kb:-?} KB; the path list: $((path_bytes / 1024)) KB" \
  "($(ratio "$((${peak_kb:-0} * 1024))" "$path_bytes" 1)x)"

status=0
check() {  # name, limit, base: the contender's wall time at most limit times the base's (no limit: only shown)
  local r target="none" base=${3:-cp}
  [[ -z $2 ]] || target="at most $2x"
  r=$(ratio "${wall_s[$1]}" "${wall_s[$base]}" 2)
  echo "$1 / $base: ${r}x wall, $(ratio "${cpu_s[$1]}" "${cpu_s[$base]}" 2)x cpu (target $target)"
  if [[ -n $2 ]] && awk -v r="$r" -v l="$2" 'BEGIN { exit !(r > l) }'; then
    echo "MISSED: $1 is more than $2x the time of $base"
    status=1
  fi
}
check batch "$batch_limit"
if ((have_tool)); then
  check rerun "$rerun_limit"
  check dryrun "$dryrun_limit"
fi
if ((with_window)); then
  check window "$window_limit" batch
  if [[ -s $work/window-failures.log ]]; then
    cat "$work/window-failures.log"
    status=1
  fi
fi
if [[ -n $peak_kb_limit ]]; then
  echo "batch peak memory: ${peak_kb:-?} KB (target at most $peak_kb_limit KB)"
  if [[ -z $peak_kb ]] || ((peak_kb > peak_kb_limit)); then
    echo "MISSED: the batch's peak memory is more than $peak_kb_limit KB (or could not be measured: /usr/bin/time)"
    status=1
  fi
fi
if [[ -n $memory_limit ]]; then
  if [[ -z $peak_kb ]]; then
    echo "MISSED: the peak memory could not be measured (/usr/bin/time is needed)"
    status=1
  elif awk -v m="$((peak_kb * 1024))" -v p="$path_bytes" -v l="$memory_limit" 'BEGIN { exit !(m > l * p) }'; then
    echo "MISSED: the batch's peak memory is more than ${memory_limit}x the bytes of the path list"
    status=1
  fi
fi
if ((exiftool_runs > 0)); then
  ratio_exiftool=$(ratio "${wall_s[exiftool]}" "${wall_s[batch]}" 1)
  echo "exiftool / batch: ${ratio_exiftool}x wall, $(ratio "${cpu_s[exiftool]}" "${cpu_s[batch]}" 1)x cpu" \
    "(target at least 25x)"
  if awk -v r="$ratio_exiftool" 'BEGIN { exit !(r < 25) }'; then
    echo "MISSED: the batch is less than 25x faster than exiftool"
    status=1
  fi
fi
# With --skip-duplicates a file whose content an earlier file of the tree holds stays where it is.
filed_count=$file_count
if [[ " ${extra_options[*]} " == *" --skip-duplicates "* ]]; then
  filed_count=$(find "$src" -type f -print0 | xargs -0 md5sum | cut -d ' ' -f 1 | sort -u | wc -l)
fi
if [[ $batch_files != "$filed_count" || ${rerun_files:-$filed_count} != "$filed_count" ||
  ${window_files:-$file_count} != "$file_count" ]]; then
  echo "MISSED: the batch filed $batch_files (again: ${rerun_files:-?}; the window: ${window_files:-?}) of" \
    "$file_count files, $filed_count to file (see $work/stderr.log)"
  status=1
fi
echo "load after: $(uptime)"
exit $status
