#!/usr/bin/env bash
# Builds the fuzz programs (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) and runs each for
# the given number of seconds, then reports the executions and findings of every target.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     targets: picture_bytes picture_recode box_reader
#                                                       text_accumulator (default: all)
#
# Each target starts from its seeds (fuzz/corpus/<target>), the inputs kept from earlier findings
# (fuzz/regressions/<target>) and, for the picture targets, the shared sample pictures when they are there
# (QUORRIN_TESTDATA or ../shared/testdata/exif). The growing corpus stays in the build folder
# (QUORRIN_FUZZ_BUILD_DIR, default build-fuzz); an input that finds a fault is written to
# build-fuzz/findings/<target>/. Copy it to fuzz/regressions/<target>/ once fixed, so the ordinary tests replay
# it. Exit status 1 when any target found a fault.
set -euo pipefail
cd "$(dirname "$0")/.."
QUORRIN_SETUP_FUZZ=1 scripts/setup.sh

seconds=${1:-60}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(picture_bytes picture_recode box_reader text_accumulator)
fi
build_dir=${QUORRIN_FUZZ_BUILD_DIR:-build-fuzz}
samples=${QUORRIN_TESTDATA:-../shared/testdata/exif}

CXX=clang++-14 CC=clang-14 cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORRIN_FUZZ=ON \
  -DBUILD_TESTING=OFF -DQUORRIN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build_dir" -j2 --target "${targets[@]/#/fuzz_}"

declare -A max_len=([picture_bytes]=65536 [picture_recode]=65536 [box_reader]=16384 [text_accumulator]=2048)
report=()
found_any=0
for target in "${targets[@]}"; do
  corpus=$build_dir/corpus/$target
  findings=$build_dir/findings/$target
  mkdir -p "$corpus" "$findings"
  for kept in fuzz/corpus/"$target" fuzz/regressions/"$target"; do
    if [[ -d $kept ]]; then
      find "$kept" -maxdepth 1 -type f -exec cp -t "$corpus" {} +
    fi
  done
  if [[ $target != text_accumulator && -d $samples ]]; then
    # Every sample picture of up to 1 MiB (the rest would only slow the runs down).
    find "$samples" -maxdepth 1 -type f -size -1024k ! -name '*.csv' -exec cp -t "$corpus" {} +
  fi
  log=$build_dir/findings/$target.log
  echo "== $target: $seconds s"
  status=0
  "$build_dir/fuzz/fuzz_$target" "$corpus" -max_total_time="$seconds" -max_len="${max_len[$target]:-65536}" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1 || status=$?
  executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  faults=$(find "$findings" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' -o -name 'slow-unit-*' \) | wc -l)
  if ((status != 0 || faults > 0)); then
    found_any=1
    tail -40 "$log"
  fi
  report+=("$(printf '%-18s %12s executions  %3d findings  (exit %d, log %s)' "$target" "${executions:-?}" \
    "$faults" "$status" "$log")")
done
printf '%s\n' "${report[@]}"
exit "$found_any"
