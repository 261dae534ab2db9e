#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Without a display it starts one under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then export QUORRIN_SETUP_GUI=1; fi
scripts/setup.sh
build_dir=${QUORRIN_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DQUORRIN_BUILD_BENCHMARKS=OFF
cmake --build "$build_dir" -j"$(nproc)" --target quorrin-photo
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$build_dir/app/quorrin-photo"
fi
exec "$build_dir/app/quorrin-photo"
