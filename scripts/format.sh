#!/usr/bin/env bash
# Formats the project's C++ files (*.cpp, *.h) with its .clang-format.
#   scripts/format.sh           formats them in place
#   scripts/format.sh --check   changes nothing; fails, naming each file and line, when one is not formatted (CI)
# Uses clang-format-14 (Debian 12's, which scripts/setup.sh installs), else whatever clang-format is on the path:
# another version may format some lines differently.
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
  "") mode=(-i) ;;
  --check) mode=(--dry-run --Werror) ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac

format=$(command -v clang-format-14 || command -v clang-format || true)
if [[ -z "$format" ]]; then
  echo "format.sh: clang-format is not installed (scripts/setup.sh installs it)" >&2
  exit 2
fi

# The files git tracks; in a copy without git, every such file below the project's folder but the build folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
else
  mapfile -d '' files < <(find . -path './build*' -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
fi

"$format" "${mode[@]}" "${files[@]}"
if [[ "${mode[0]}" == --dry-run ]]; then
  echo "format.sh: all ${#files[@]} files are formatted"
fi
