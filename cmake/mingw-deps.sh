#!/usr/bin/env bash
# Builds zlib and libpng for MinGW-w64 (static) from Debian's source packages into PREFIX, for
# the cross-built conversor.exe. The sources come through a private apt set-up of its own, so
# the machine's apt sources stay as they are. Nothing is done when PREFIX already holds both.
#   cmake/mingw-deps.sh PREFIX
set -euo pipefail
prefix=$(realpath -m "$1")
[ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/lib/libz.a" ] && exit 0
here=$(cd "$(dirname "$0")" && pwd)
toolchain="$here/mingw-w64-x86_64.cmake"
work="$prefix/src"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/download"

# The Debian mirror the machine's own apt sources name for its release, for the deb-src line:
# this script has no address of its own, so a machine set up without one is told how to go on.
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
mirror=$( { awk -v suite="$suite" '
              /^[[:space:]]*$/ { if (uris != "" && (" " suites " ") ~ (" " suite " ")) print uris; uris = ""; suites = ""; next }
              /^URIs:/ { uris = $2 } /^Suites:/ { $1 = ""; suites = $0 }
              END { if (uris != "" && (" " suites " ") ~ (" " suite " ")) print uris }' \
              /etc/apt/sources.list.d/*.sources 2>/dev/null;
            sed -E 's/\[[^]]*\] *//' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
              awk -v suite="$suite" '$1 ~ /^deb(-src)?$/ && $3 == suite { print $2 }'; } | head -n 1 || true)
if [ -z "$mirror" ]; then
  echo "mingw-deps.sh: this machine's apt sources (/etc/apt/sources.list, /etc/apt/sources.list.d/)" >&2
  echo "name no Debian mirror for '${suite:-its release}' to fetch zlib's and libpng's sources from:" >&2
  echo "set one up and run it again." >&2
  exit 1
fi
echo "deb-src $mirror $suite main" > "$work/apt/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
             -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache")
apt-get "${apt_options[@]}" update -q
(cd "$work/download" && apt-get "${apt_options[@]}" source --download-only libpng1.6 zlib)

# zlib: Debian's tarball lacks win32/zlib1.rc, so only the static library is built.
rm -rf "$work/zlib" && mkdir -p "$work/zlib"
tar -xf "$work"/download/zlib_*.orig.tar.* -C "$work/zlib" --strip-components=1
cmake -S "$work/zlib" -B "$work/zlib/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
cmake --build "$work/zlib/build" --target zlibstatic -j "$(nproc)"
mkdir -p "$prefix/lib" "$prefix/include"
cp "$work/zlib/build/libzlibstatic.a" "$prefix/lib/libz.a"
cp "$work/zlib/zlib.h" "$work/zlib/build/zconf.h" "$prefix/include/"

rm -rf "$work/libpng" && mkdir -p "$work/libpng"
tar -xf "$work"/download/libpng1.6_*.orig.tar.* -C "$work/libpng" --strip-components=1
cmake -S "$work/libpng" -B "$work/libpng/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
cmake --build "$work/libpng/build" -j "$(nproc)"
cmake --install "$work/libpng/build"
