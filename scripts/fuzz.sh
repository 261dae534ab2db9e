#!/usr/bin/env bash
# Builds the fuzz programs (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) and runs each for
# the given number of seconds, one after the other, then reports the executions, coverage and findings of every run.
#
#   scripts/fuzz.sh [SECONDS] [RUN...]     runs: picture_bytes picture_bytes:4096 picture_recode image_object
#                                                file_reader box_reader jpeg_transform text_accumulator (default: all)
#
# A run is a target, optionally with the longest input it is given (TARGET:MAX_LEN; each target has a default).
# picture_bytes:4096 keeps to files of up to 4 KiB, which the file reader holds whole in memory and hands to exiv2
# as a copy. Each target starts from its seeds (fuzz/corpus/<target>), the inputs kept from earlier findings
# (fuzz/regressions/<target>) and, for the picture targets, the shared sample pictures when they are there
# (QUORRIN_TESTDATA or ../shared/testdata/exif); picture_bytes also gets the dictionary of raw formats
# (fuzz/raw_formats.dict). The growing corpus stays in the build folder (QUORRIN_FUZZ_BUILD_DIR, default
# build-fuzz); an input that finds a fault is written to build-fuzz/findings/<run>/. Copy it to
# fuzz/regressions/<target>/ once fixed, so the ordinary tests replay it. Exit status 1 when any run found a fault.
set -euo pipefail
cd "$(dirname "$0")/.."
QUORRIN_SETUP_FUZZ=1 scripts/setup.sh

seconds=${1:-60}
shift || true
runs=("$@")
if ((${#runs[@]} == 0)); then
  runs=(picture_bytes picture_bytes:4096 picture_recode image_object file_reader box_reader jpeg_transform
    text_accumulator)
fi
build_dir=${QUORRIN_FUZZ_BUILD_DIR:-build-fuzz}
samples=${QUORRIN_TESTDATA:-../shared/testdata/exif}

targets=()
for run in "${runs[@]}"; do
  targets+=("fuzz_${run%%:*}")
done
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
CXX=clang++-14 CC=clang-14 cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORRIN_FUZZ=ON \
  -DBUILD_TESTING=OFF -DQUORRIN_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build_dir" -j2 --target $(printf '%s\n' "${targets[@]}" | sort -u)

declare -A max_len=([picture_bytes]=65536 [picture_recode]=65536 [image_object]=4096 [file_reader]=65536
  [box_reader]=16384 [jpeg_transform]=16384 [text_accumulator]=2048)
report=()
found_any=0
for run in "${runs[@]}"; do
  target=${run%%:*}
  length=${max_len[$target]:-65536}
  name=$target
  if [[ $run == *:* ]]; then
    length=${run#*:}
    name=$target-$length
  fi
  corpus=$build_dir/corpus/$name
  findings=$build_dir/findings/$name
  mkdir -p "$corpus" "$findings"
  for kept in fuzz/corpus/"$target" fuzz/regressions/"$target"; do
    if [[ -d $kept ]]; then
      find "$kept" -maxdepth 1 -type f -exec cp -t "$corpus" {} +
    fi
  done
  if [[ $target == picture_* && -d $samples ]]; then
    # Every sample picture of up to 1 MiB (the rest would only slow the runs down).
    find "$samples" -maxdepth 1 -type f -size -1024k ! -name '*.csv' -exec cp -t "$corpus" {} +
  fi
  options=()
  if [[ $target == picture_bytes ]]; then
    options+=(-dict=fuzz/raw_formats.dict)
  fi
  log=$build_dir/findings/$name.log
  echo "== $name: $seconds s, inputs of up to $length bytes"
  status=0
  "$build_dir/fuzz/fuzz_$target" "$corpus" "${options[@]}" -max_total_time="$seconds" -max_len="$length" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1 || status=$?
  executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  coverage=$(grep -oE '(DONE|#[0-9]+) +cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+')
  faults=$(find "$findings" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' -o -name 'slow-unit-*' \) | wc -l)
  if ((status != 0 || faults > 0)); then
    found_any=1
    tail -40 "$log"
  fi
  report+=("$(printf '%-22s %12s executions  %-22s %3d findings  (exit %d, log %s)' "$name" "${executions:-?}" \
    "${coverage:-cov: ?}" "$faults" "$status" "$log")")
done
printf '%s\n' "${report[@]}"
exit "$found_any"
