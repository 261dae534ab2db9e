#!/usr/bin/env bash
# Builds zlib, giflib and exiv2 for 64-bit Windows from Debian's own source packages (apt-get source) with mingw-w64,
# and installs them as static libraries under PREFIX. Only what the batch tool needs is built: giflib's library (a
# GIF's frame delays are read from its records), exiv2's library with PNG
# (zlib) and ISO media (HEIF, AVIF, CR3) support; no XMP toolkit (no expat for Windows at hand), no command, samples,
# documentation, tests, translations or network reading. A stamp in PREFIX names the source versions and options
# it was built from; when it matches, nothing is done, so the build folder keeps the result between runs.
#
#   scripts/windows-dependencies.sh PREFIX
set -euo pipefail
prefix=$(realpath -m "$1")
toolchain=$(realpath "$(dirname "$0")/../cmake/WindowsToolchain.cmake")
jobs=$(nproc)

# The newest source version that the archive still serves (a security mirror may list a version whose source it
# does not carry): tried newest first.
fetch_source() {
  local package=$1 version
  for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -rV | uniq); do
    rm -rf "$package"-* "$package"_*
    if apt-get source -q "$package=$version" >fetch.log 2>&1; then
      echo "$version"
      return 0
    fi
  done
  echo "apt-get source $package failed (are deb-src lines enabled? see scripts/setup.sh):" >&2
  cat fetch.log >&2
  return 1
}

exiv2_options=(
  -DBUILD_SHARED_LIBS=OFF -DEXIV2_ENABLE_XMP=OFF -DEXIV2_ENABLE_PNG=ON -DEXIV2_ENABLE_BMFF=ON
  -DEXIV2_ENABLE_VIDEO=ON -DEXIV2_ENABLE_NLS=OFF -DEXIV2_ENABLE_WEBREADY=OFF -DEXIV2_ENABLE_CURL=OFF
  -DEXIV2_ENABLE_SSH=OFF -DEXIV2_ENABLE_PRINTUCS2=OFF -DEXIV2_ENABLE_LENSDATA=ON -DEXIV2_ENABLE_WIN_UNICODE=OFF
  -DEXIV2_BUILD_SAMPLES=OFF -DEXIV2_BUILD_EXIV2_COMMAND=OFF -DEXIV2_BUILD_UNIT_TESTS=OFF
  -DEXIV2_BUILD_FUZZ_TESTS=OFF -DEXIV2_BUILD_DOC=OFF -DEXIV2_ENABLE_DYNAMIC_RUNTIME=OFF
)
wanted="zlib $(apt-cache showsrc zlib | sed -n 's/^Version: //p' | sort -rV | tr '\n' ' ')"
wanted+="giflib $(apt-cache showsrc giflib | sed -n 's/^Version: //p' | sort -rV | tr '\n' ' ')"
wanted+="exiv2 $(apt-cache showsrc exiv2 | sed -n 's/^Version: //p' | sort -rV | tr '\n' ' ')"
mingw=$(sed -n 's/^set(QUORRIN_MINGW \(.*\))/\1/p' "$toolchain")
wanted+="${exiv2_options[*]} $("$mingw-g++-posix" -dumpversion)"
stamp=$prefix/built-from
if [[ -f $stamp && $(cat "$stamp") == "$wanted" ]]; then
  echo "zlib, giflib and exiv2 for Windows: up to date in $prefix"
  exit 0
fi

started=$SECONDS
work=$prefix.work
rm -rf "$prefix" "$work"
mkdir -p "$prefix" "$work"
cd "$work"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# A static library straight from the C sources named (Debian's zlib source leaves out zlib's Windows make files,
# giflib has none), and the headers named, into PREFIX.
static_library() {
  local folder=$1 library=$2 sources=$3 headers=$4
  (
    cd "$folder"
    printf '%s\n' $sources | xargs -P "$jobs" -I{} "$mingw-gcc-posix" -O2 -c {}.c -o {}.o
    "$mingw-gcc-ar-posix" rcs "$library" $(printf '%s.o ' $sources)
    install -D -m 644 -t "$prefix/lib" "$library"
    install -D -m 644 -t "$prefix/include" $headers
  )
}

echo "zlib for Windows: $(fetch_source zlib)"
static_library zlib-*/ libz.a "adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate
  inftrees trees uncompr zutil" "zlib.h zconf.h"
echo "giflib for Windows: $(fetch_source giflib)"
static_library giflib-*/ libgif.a "dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray
  quantize" gif_lib.h

echo "exiv2 for Windows: $(fetch_source exiv2)"
cmake -S exiv2-*/ -B exiv2-build -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DQUORRIN_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  "${launcher[@]}" "${exiv2_options[@]}" >configure.log 2>&1 || { cat configure.log >&2; exit 1; }
cmake --build exiv2-build -j"$jobs" >build.log 2>&1 || { tail -50 build.log >&2; exit 1; }
cmake --install exiv2-build >/dev/null

cd /
rm -rf "$work"
echo "$wanted" >"$stamp"
echo "zlib, giflib and exiv2 for Windows built in $((SECONDS - started)) s into $prefix"
