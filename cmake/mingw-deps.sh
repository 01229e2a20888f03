#!/usr/bin/env bash
# Builds the libraries the Windows build needs and Debian has no MinGW build
# of: libspng and giflib, from Debian's own source packages (fetched and
# checked by apt-get source; deb-src must be enabled, and dpkg-dev
# installed), compiled with the MinGW-w64 cross compiler into static
# libraries. zlib comes from libz-mingw-w64-dev. Nothing of their code enters
# the repository; the header-only CLI11 and nlohmann-json are copied from
# Debian's packages.
#   cmake/mingw-deps.sh <folder>      (the windows preset uses build/windows-deps)
# leaves <folder>/include/spng.h, <folder>/lib/libspng_static.a,
# <folder>/include/gif_lib.h and <folder>/lib/libgif.a; a second run with the
# same source versions does nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1"
deps=$(cd "$1" && pwd)

# CLI11 and nlohmann-json are header-only: the Windows build uses a copy of
# Debian's headers (libcli11-dev, nlohmann-json3-dev), kept apart from the
# native /usr/include that the cross compiler must not search.
mkdir -p "$deps/include"
for header_dir in CLI nlohmann; do
  if [ -d "/usr/include/$header_dir" ]; then
    rm -rf "$deps/include/$header_dir"
    cp -r "/usr/include/$header_dir" "$deps/include/"
  else
    echo "/usr/include/$header_dir is missing: the Windows build leaves pixdump and desquish out" >&2
  fi
done

build_spng() {
  # The version of the native libspng-dev when there is one, so that both
  # builds read and write PNG with the same code.
  version=$(dpkg-query -W -f='${Version}' libspng-dev 2>/dev/null || true)
  package=libspng${version:+=$version}
  stamp="$deps/libspng.version"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$package" ] && [ -f "$deps/lib/libspng_static.a" ]; then
    echo "libspng for Windows is up to date in $deps ($package)"
    return 0
  fi

  rm -rf "$deps/src" "$deps/build"
  mkdir -p "$deps/src" "$deps/include" "$deps/lib"
  if ! (cd "$deps/src" && apt-get source -qq "$package" > "$deps/src/apt.log" 2>&1); then
    cat "$deps/src/apt.log"
    echo "apt-get source $package failed: enable deb-src in /etc/apt/sources.list.d/ and install dpkg-dev" >&2
    return 1
  fi
  source_dir=$(find "$deps/src" -mindepth 1 -maxdepth 1 -type d -name 'libspng-*' | head -n 1)
  [ -n "$source_dir" ] || { echo "no libspng source folder in $deps/src" >&2; return 1; }

  # libspng's own build, static only (its shared target is configured but not
  # built: the static target's settings refer to it).
  cmake -S "$source_dir" -B "$deps/build" -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DSPNG_SHARED=ON -DSPNG_STATIC=ON -DBUILD_EXAMPLES=OFF > "$deps/build.log"
  cmake --build "$deps/build" --target spng_static -j 4 >> "$deps/build.log"
  cp "$deps/build/libspng_static.a" "$deps/lib/"
  cp "$source_dir/spng/spng.h" "$deps/include/"
  echo "$package" > "$stamp"
  echo "libspng for Windows built from $(basename "$source_dir") into $deps"
}

# giflib, the same way: the version of the native libgif-dev, built with its
# own Makefile's library rule, static only.
build_giflib() {
  local version package stamp source_dir
  version=$(dpkg-query -W -f='${Version}' libgif-dev 2>/dev/null || true)
  package=giflib${version:+=$version}
  stamp="$deps/giflib.version"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$package" ] && [ -f "$deps/lib/libgif.a" ]; then
    echo "giflib for Windows is up to date in $deps ($package)"
    return 0
  fi
  rm -rf "$deps/gif-src"
  mkdir -p "$deps/gif-src" "$deps/include" "$deps/lib"
  if ! (cd "$deps/gif-src" && apt-get source -qq "$package" > "$deps/gif-src/apt.log" 2>&1); then
    cat "$deps/gif-src/apt.log"
    echo "apt-get source $package failed: enable deb-src in /etc/apt/sources.list.d/ and install dpkg-dev" >&2
    return 1
  fi
  source_dir=$(find "$deps/gif-src" -mindepth 1 -maxdepth 1 -type d -name 'giflib-*' | head -n 1)
  [ -n "$source_dir" ] || { echo "no giflib source folder in $deps/gif-src" >&2; return 1; }
  make -C "$source_dir" -j 4 CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar libgif.a \
    > "$deps/gif-build.log" 2>&1 || { cat "$deps/gif-build.log"; return 1; }
  cp "$source_dir/libgif.a" "$deps/lib/"
  cp "$source_dir/gif_lib.h" "$deps/include/"
  echo "$package" > "$stamp"
  echo "giflib for Windows built from $(basename "$source_dir") into $deps"
}

build_spng
build_giflib
