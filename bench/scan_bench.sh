#!/usr/bin/env bash
# The folder-scan benchmark: the scan beside find | sort on a generated tree of 200,000 empty files in 10,000
# folders, then the same scan's list shown in a real log view (offscreen).
#
# usage: bench/scan_bench.sh [BUILD_DIR [BENCHMARK_OPTIONS...]]   (QUORRIN_SCAN_BENCH_TREE names the tree folder)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
tree=${QUORRIN_SCAN_BENCH_TREE:-/tmp/quorrin-scan-bench-tree}
export QUORRIN_SCAN_BENCH_TREE=$tree

"$build_dir/bench/scan_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "${@:2}"

echo
echo "== find | sort alone, peak memory by /usr/bin/time =="
/usr/bin/time -f "find: %e s, %M KiB peak" find "$tree" -type f > /tmp/quorrin-scan-bench-find.txt
/usr/bin/time -f "sort: %e s, %M KiB peak" env LC_ALL=C sort /tmp/quorrin-scan-bench-find.txt > /dev/null
rm -f /tmp/quorrin-scan-bench-find.txt

echo
echo "== the scan's list in the log view =="
QT_QPA_PLATFORM=offscreen /usr/bin/time -f "log view program: %e s, %M KiB peak" \
  "$build_dir/bench/scan_bench_log_view" "$tree" 3
