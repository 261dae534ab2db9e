#!/usr/bin/env bash
# Builds the batch tool (quorrin-photo-batch.exe) and the tests that need no Qt for 64-bit Windows, with Debian's
# mingw-w64, against exiv2, giflib and zlib built for Windows from Debian's source packages (scripts/windows-dependencies.sh,
# kept in the build folder's deps/ between runs). Debian has no Qt for Windows: the window is not built.
#
#   scripts/build-windows.sh [CMAKE OPTIONS...]     build folder: QUORRIN_WINDOWS_BUILD_DIR (default build-windows)
#
# scripts/test-windows.sh builds the same and runs the tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
QUORRIN_SETUP_WINDOWS=1 scripts/setup.sh
build_dir=${QUORRIN_WINDOWS_BUILD_DIR:-build-windows}
mkdir -p "$build_dir"
prefix=$(realpath "$build_dir")/deps
scripts/windows-dependencies.sh "$prefix"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE=cmake/WindowsToolchain.cmake -DQUORRIN_WINDOWS_PREFIX="$prefix" \
  -DQUORRIN_WITH_QT=OFF -DQUORRIN_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@"
cmake --build "$build_dir" -j"$(nproc)"
