#!/usr/bin/env bash
# check_install_tree.sh BUILD_DIR APP_ID SIZES PROGRAMS
# Installs the build into a temporary prefix, lists what arrived and checks that it is a complete desktop
# program: every program in bin/ and executable, its manual page (compressed), the menu entry and metadata, an icon
# at every size (of that size) plus the scalable one, a menu entry whose Exec and Icon name installed files, the
# window's English texts where the program looks for them, and the copyright file.
# SIZES and PROGRAMS are comma-separated lists.
set -euo pipefail
build_dir=$1
app_id=$2
IFS=',' read -r -a sizes <<<"$3"
IFS=',' read -r -a programs <<<"$4"

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

echo "Installed under $prefix:"
(cd "$prefix" && find . -type f | sort)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_file() { [[ -f $prefix/$1 ]] || fail "missing $1"; }

for program in "${programs[@]}"; do
  [[ -x $prefix/bin/$program ]] || fail "bin/$program is missing or not executable"
  page=share/man/man1/$program.1.gz
  expect_file "$page"
  if [[ -f $prefix/$page ]] && ! gzip -t "$prefix/$page" 2>/dev/null; then
    fail "$page is not a gzip file"
  fi
  [[ ! -e $prefix/share/man/man1/$program.1 ]] || fail "share/man/man1/$program.1 is not compressed"
done
expect_file "share/doc/quorrin-photo/copyright"
# The window program looks for them at ../share/quorrin-photo/translations from its own folder.
expect_file "share/quorrin-photo/translations/quorrin-photo_en.qm"
expect_file "share/applications/$app_id.desktop"
expect_file "share/metainfo/$app_id.metainfo.xml"
expect_file "share/icons/hicolor/scalable/apps/$app_id.svg"
for size in "${sizes[@]}"; do
  png=share/icons/hicolor/${size}x${size}/apps/$app_id.png
  if [[ -f $prefix/$png ]]; then
    # The PNG header: 8 bytes of signature, the IHDR chunk's length and name, then width and height.
    dimensions=$(od -An -tu1 -j16 -N8 "$prefix/$png" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
    [[ $dimensions == "${size}x${size}" ]] || fail "$png is $dimensions pixels"
  else
    fail "missing $png"
  fi
done

entry=$prefix/share/applications/$app_id.desktop
if [[ -f $entry ]]; then
  exec_line=$(sed -n 's/^Exec=//p' "$entry")
  [[ -x $prefix/bin/${exec_line%% *} ]] || fail "Exec=$exec_line names no installed program"
  [[ $exec_line != *%* ]] || fail "Exec=$exec_line passes arguments; the program takes none"
  [[ $(sed -n 's/^Icon=//p' "$entry") == "$app_id" ]] || fail "Icon= is not $app_id"
fi
# Nothing lands outside the prefix's usual folders (a stray build file or an absolute install path would).
stray=$(cd "$prefix" && find . -type f ! -path './bin/*' ! -path './share/*')
[[ -z $stray ]] || fail "files outside bin/ and share/: $stray"

((failures == 0)) || exit 1
echo "Install tree complete."
