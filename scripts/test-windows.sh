#!/usr/bin/env bash
# Builds for Windows (scripts/build-windows.sh) and runs the Windows tests under Wine (CTest's cross-compiling
# emulator), among them the batch tool's run over the camera samples beside the Linux tool's, which is built first
# in the Linux build folder (QUORRIN_BUILD_DIR, default build) where needed.
#
#   scripts/test-windows.sh [CMAKE OPTIONS...]     build folder: QUORRIN_WINDOWS_BUILD_DIR (default build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
linux_build=${QUORRIN_BUILD_DIR:-build}
if [[ ! -f $linux_build/CMakeCache.txt ]]; then
  cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$linux_build" -j"$(nproc)" --target quorrin-photo-batch
scripts/build-windows.sh -DQUORRIN_LINUX_BATCH_PROGRAM="$(realpath "$linux_build")/tools/quorrin-photo-batch" "$@"
ctest --test-dir "${QUORRIN_WINDOWS_BUILD_DIR:-build-windows}" --output-on-failure -j"$(nproc)"
