#!/usr/bin/env bash
# Installs what building, testing and running need, from Debian packages. Installs only what is missing,
# so running it again is quick. Needs root (or sudo) only when something is missing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev            # Qt 6 Widgets, Gui, Core and Test
  libqscintilla2-qt6-dev            # the log view's editing component
  libexiv2-dev                      # picture metadata
  qt6-image-formats-plugins         # Qt's TIFF and WebP readers (pixels of loaded pictures)
  libtiff-dev libgif-dev            # the TIFF and GIF encoders
  libpng-dev                        # 16-bit PNG pictures with a transparent colour, which Qt's reader gets wrong
  libjpeg62-turbo-dev               # JPEG pictures turned and flipped without loss (on their coefficients)
  libjpeg-turbo-progs imagemagick   # tests: jpegtran's turns and ImageMagick's scaling to compare with
  zlib1g-dev                        # crc32
  libgtest-dev libgmock-dev         # unit tests
  libbenchmark-dev                  # benchmarks
  fonts-wqy-microhei                # renders the window's Chinese texts
  qt6-translations-l10n             # Chinese buttons in the toolkit's dialogs
  qt6-l10n-tools                    # lrelease builds the window's English texts, lupdate checks them
  desktop-file-utils appstream      # validate the menu entry and the software-centre metadata
  qt6-svg-dev                       # compares the scalable icon with the window's
  groff-base                        # checks the manual pages
  dpkg-dev file                     # the Debian package (dpkg-shlibdeps)
  clang-format                      # scripts/format.sh, whose check CI runs first
  exfat-fuse exfatprogs             # the tests' exFAT card image, mounted through FUSE
  fusefat dosfstools                # their FAT32 card image
  ntfs-3g                           # their NTFS disk image
  sshfs openssh-server              # their network share: sshfs to an sshd on 127.0.0.1
)
if [[ "${QUORRIN_SETUP_GUI:-0}" == 1 ]]; then
  packages+=(xvfb xauth)            # a virtual display for the run command on a machine without one
fi
if [[ "${QUORRIN_SETUP_FUZZ:-0}" == 1 ]]; then
  packages+=(clang-14 libfuzzer-14-dev libclang-rt-14-dev)  # scripts/fuzz.sh: libFuzzer and the sanitizers
fi

if [[ "${QUORRIN_SETUP_WINDOWS:-0}" == 1 ]]; then
  # scripts/build-windows.sh: the Windows cross compiler, Wine to run what it builds, GoogleTest's source to build
  # for Windows, and Debian's source packages of exiv2 and zlib (apt-get source, below).
  packages+=(g++-mingw-w64-x86-64-posix wine64 googletest dpkg-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# The Windows build also needs the source lines of the Debian archive the machine uses: a deb-src twin of its deb
# entries, in a file of its own.
need_sources=0
if [[ "${QUORRIN_SETUP_WINDOWS:-0}" == 1 ]] &&
  ! grep -rqs '^\(Types:.*deb-src\|deb-src \)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  need_sources=1
fi
if ((${#missing[@]} == 0 && need_sources == 0)); then
  exit 0
fi

sudo_cmd=()
if [[ $(id -u) != 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
# Another apt run (or a second checkout setting itself up) may hold the lock: wait for it instead of failing.
apt_opts=(-o DPkg::Lock::Timeout=600)
if ((need_sources)); then
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    echo "Enabling Debian's source packages in /etc/apt/sources.list.d/quorrin-deb-src.sources"
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/quorrin-deb-src.sources >/dev/null
  else
    echo "Enabling Debian's source packages in /etc/apt/sources.list.d/quorrin-deb-src.list"
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/quorrin-deb-src.list >/dev/null
  fi
fi
if ((${#missing[@]} > 0)); then
  echo "Installing: ${missing[*]}"
fi
"${sudo_cmd[@]}" apt-get "${apt_opts[@]}" update -qq
if ((${#missing[@]} > 0)); then
  "${sudo_cmd[@]}" apt-get "${apt_opts[@]}" install -y --no-install-recommends "${missing[@]}"
fi
