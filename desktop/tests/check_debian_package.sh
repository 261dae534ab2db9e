#!/usr/bin/env bash
# check_debian_package.sh BUILD_DIR APP_ID PROGRAMS
# Builds the Debian package from the build folder with CPack and checks it: the programs under /usr/bin with their
# compressed manual pages, the menu entry, icons and metadata under /usr/share, the copyright file, and dependencies
# computed from the binaries (the Qt, exiv2 and zlib libraries they link) plus the platform and image-format
# plug-ins that are loaded at run time. PROGRAMS is a comma-separated list. Exits 77 (skipped) without dpkg-deb and
# dpkg-shlibdeps.
set -uo pipefail
build_dir=$1
app_id=$2
IFS=',' read -r -a programs <<<"$3"
for tool in dpkg-deb dpkg-shlibdeps cpack; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack did not build the package"
  exit 1
fi
shopt -s nullglob
debs=("$work"/*.deb)
if ((${#debs[@]} != 1)); then
  echo "FAIL: expected one .deb, found ${#debs[@]}"
  exit 1
fi
deb=${debs[0]}
echo "Built $(basename "$deb")"
dpkg-deb --info "$deb"
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
for path in "${programs[@]/#/./usr/bin/}" "./usr/share/doc/quorrin-photo/copyright" \
  "./usr/share/applications/$app_id.desktop" \
  "./usr/share/metainfo/$app_id.metainfo.xml" "./usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
  "./usr/share/icons/hicolor/48x48/apps/$app_id.png"; do
  grep -qxF -- "$path" <<<"$contents" || fail "the package lacks $path"
done
for program in "${programs[@]}"; do
  grep -qxF -- "./usr/share/man/man1/$program.1.gz" <<<"$contents" || fail "the package lacks $program's manual page"
done
uncompressed=$(grep -E '^\./usr/share/man/.*\.[0-9]$' <<<"$contents")
[[ -z $uncompressed ]] || fail "manual pages not compressed: $uncompressed"

depends=$(dpkg-deb --field "$deb" Depends)
for library in libqt6widgets6 libqt6gui6 libqt6core6 libexiv2 zlib1g libc6 qt6-qpa-plugins \
  qt6-image-formats-plugins; do
  grep -q -- "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
[[ $(dpkg-deb --field "$deb" Architecture) == "$(dpkg --print-architecture)" ]] || fail "wrong architecture"

((failures == 0)) || exit 1
echo "Package complete."
