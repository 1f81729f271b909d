#!/usr/bin/env bash
# Builds the libraries the Windows build links that Debian ships no mingw-w64
# package of (PCRE2, libdeflate, GoogleTest), from Debian's own source
# packages, with the project's mingw-w64 toolchain files, into
# <prefix>/<triplet>/{include,lib}. zlib comes from libz-mingw-w64-dev.
#
#   tools/windows_deps.sh <deps folder> <triplet>...
#
# The machines' apt sources carry no deb-src entries: one is added beside
# each enabled deb822 entry (the same registry, as root), then the sources
# are fetched with `apt-get source`. A library already installed under the
# prefix is not built again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
deps="$1"
shift
mkdir -p "$deps"
deps="$(cd "$deps" && pwd)"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo

have_sources() {
  apt-get source --print-uris pcre2 >/dev/null 2>&1
}

add_source_entries() {
  local list=/etc/apt/sources.list.d/zrcomp-deb-src.sources tmp
  tmp="$(mktemp)"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    # Each stanza whose Types hold "deb", again as "deb-src".
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|$|\n)/ {
           sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f" >>"$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$tmp.list"
    if [ -s "$tmp.list" ]; then
      $SUDO install -m 644 "$tmp.list" /etc/apt/sources.list.d/zrcomp-deb-src.list
    fi
    rm -f "$tmp.list"
  fi
  if [ -s "$tmp" ]; then
    $SUDO install -m 644 "$tmp" "$list"
  fi
  rm -f "$tmp"
  $SUDO apt-get update -qq
}

if ! have_sources; then
  echo "Adding deb-src entries for the configured Debian registry"
  add_source_entries
  have_sources || { echo "apt-get source still has no entry for pcre2" >&2; exit 1; }
fi

src="$deps/src"
mkdir -p "$src"
# The version of pkg unpacked in $src: recorded at the fetch, or read from
# the name of its .dsc (folders unpacked before the record was kept).
unpacked_version() {
  local pkg="$1" dsc
  if [ -f "$src/$pkg.version" ]; then
    cat "$src/$pkg.version"
    return
  fi
  dsc="$(find "$src" -maxdepth 1 -name "${pkg}_*.dsc" | head -n 1)"
  [ -n "$dsc" ] && basename "$dsc" .dsc | sed "s/^${pkg}_//"
}

# Unpacks pkg=version into $src in place of what is there; false, leaving
# $src as it was, when the registry does not serve its files (apt's output
# goes to a log beside, not to the build's output).
fetch_version() {
  local pkg="$1" version="$2" tmp
  tmp="$(mktemp -d "$src/.fetch.XXXXXX")"
  if ! (cd "$tmp" && apt-get source -q "$pkg=$version" >"$src/.fetch-$pkg.log" 2>&1); then
    rm -rf "$tmp"
    return 1
  fi
  rm -rf "$src/$pkg"-[0-9]* "$src/${pkg}"_*
  mv "$tmp"/* "$src/"
  rmdir "$tmp"
  echo "$version" >"$src/$pkg.version"
}

fetch() { # package: unpacks Debian's source package once, prints its folder
  local pkg="$1" dir have newest version
  newest="$(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -V | tail -n 1)"
  have="$(unpacked_version "$pkg")"
  # The newest version listed whose files the registry serves (a mirror may
  # lack a security update's source files). One unpacked before is kept
  # only while no newer one is served, so a later build takes an update.
  if [ "$have" != "$newest" ]; then
    for version in $(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -r -V); do
      [ "$version" = "$have" ] && break
      fetch_version "$pkg" "$version" && break
    done
  fi
  have="$(unpacked_version "$pkg")"
  dir="$(find "$src" -maxdepth 1 -mindepth 1 -type d -name "$pkg-[0-9]*" | head -n 1)"
  [ -n "$dir" ] || { echo "apt-get source $pkg unpacked nothing (see $src/.fetch-$pkg.log)" >&2; exit 1; }
  if [ "$have" != "$newest" ]; then
    {
      echo "=================================================================="
      echo "WARNING: the Windows libraries are built from $pkg $have: the"
      echo "registry lists $pkg $newest but does not serve its source files,"
      echo "so the Windows build lacks the fixes of that update (the Linux"
      echo "build links it). A later build takes it once it is served."
      echo "=================================================================="
    } >&2
  fi
  echo "$dir"
}

pcre2="$(fetch pcre2)"
deflate="$(fetch libdeflate)"
gtest=/usr/src/googletest # Debian's googletest package: the library's sources

for triplet in "$@"; do
  prefix="$deps/$triplet"
  toolchain="$root/cmake/mingw-$triplet.cmake"
  work="$deps/work-$triplet"
  mkdir -p "$prefix/include" "$prefix/lib" "$work"
  # With its JIT, as Debian builds it: the compiler counts on matched code
  # to find the next match in time linear in the distance to it. The stamp
  # names the build's settings and the source's version, so a folder built
  # with others, or from an older source, is redone.
  pcre2_settings="pcre2 static jit $(unpacked_version pcre2)"
  if [ "$(cat "$prefix/pcre2.stamp" 2>/dev/null)" != "$pcre2_settings" ]; then
    rm -rf "$work/pcre2"
    echo "Building PCRE2 for $triplet"
    cmake -S "$pcre2" -B "$work/pcre2" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DPCRE2_BUILD_PCRE2_8=ON \
      -DPCRE2_BUILD_PCRE2_16=OFF -DPCRE2_BUILD_PCRE2_32=OFF -DPCRE2_BUILD_PCRE2GREP=OFF \
      -DPCRE2_BUILD_TESTS=OFF -DPCRE2_SUPPORT_JIT=ON >/dev/null
    cmake --build "$work/pcre2" -j "$(nproc)" >/dev/null
    cmake --install "$work/pcre2" >/dev/null
    echo "$pcre2_settings" >"$prefix/pcre2.stamp"
  fi
  if [ ! -f "$prefix/lib/libdeflate.a" ]; then
    echo "Building libdeflate for $triplet"
    rm -rf "$work/libdeflate"
    cp -a "$deflate" "$work/libdeflate"
    # Its Makefile names the static library of a Windows target
    # "libdeflatestatic.lib" (an ar archive like any other).
    make -s -C "$work/libdeflate" CC="$triplet-gcc-posix" AR="$triplet-ar" libdeflatestatic.lib >/dev/null
    cp "$work/libdeflate/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
    cp "$work/libdeflate/libdeflate.h" "$prefix/include/"
  fi
  if [ ! -f "$prefix/lib/libgtest.a" ]; then
    echo "Building GoogleTest for $triplet"
    cmake -S "$gtest" -B "$work/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF >/dev/null
    cmake --build "$work/googletest" -j "$(nproc)" >/dev/null
    cmake --install "$work/googletest" >/dev/null
  fi
done
