#!/usr/bin/env bash
# Builds the Debian package (dependencies computed from the binaries): build-package/quorrin-photo_1.0_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build_dir=${QUORRIN_BUILD_DIR:-build-package}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQUORRIN_BUILD_BENCHMARKS=OFF
cmake --build "$build_dir" -j"$(nproc)"
cd "$build_dir"
cpack -G DEB
