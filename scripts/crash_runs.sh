#!/usr/bin/env bash
# Kills the batch tool with SIGKILL at random moments, many times, and checks after every kill that the save
# folder holds only complete copies and no temporary file, and that a later run files everything once.
#
#   scripts/crash_runs.sh [KILLS] [FILES] [SEED] [JOBS]   (defaults: 300 kills, 400 files, a seed from the clock,
#                                                          4 filing threads)
#
# Builds what it needs in the build folder (QUORRIN_BUILD_DIR, default build). The ordinary test suite runs the
# same check with fewer kills.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QUORRIN_BUILD_DIR:-build}
if [[ ! -f $build_dir/CMakeCache.txt ]]; then
  scripts/setup.sh
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build_dir" -j2 --target tools_photo_batch_crash_test quorrin-photo-batch
QUORRIN_CRASH_KILLS=${1:-300} QUORRIN_CRASH_FILES=${2:-400} QUORRIN_CRASH_SEED=${3:-$(date +%s)} QUORRIN_CRASH_JOBS=${4:-4} \
  "$build_dir/tools/tests/tools_photo_batch_crash_test"
