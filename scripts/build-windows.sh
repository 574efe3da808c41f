#!/usr/bin/env bash
# Builds the Windows program from Linux with mingw-w64 into build-windows/ (or $BUILD_DIR):
#   1. installs what is missing (scripts/install-deps.sh windows);
#   2. fetches Debian's own source packages of PCRE2, Brotli, uriparser and GoogleTest with apt-get source
#      through a deb-src list of its own (the machine's apt configuration is left alone) and cross-builds
#      them into deps/prefix, once: a later run finds them there and skips this step;
#   3. builds the generators of tools/ natively into host-tools/, as the cross build runs them;
#   4. configures the build folder with cmake/mingw-w64.cmake and builds it (the core's unit_tests.exe,
#      and the program once its backend is there). Extra arguments go to this configure step.
# Prints how long each step took.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh windows

build_dir=$(realpath -m "${BUILD_DIR:-build-windows}")
deps=$build_dir/deps
prefix=$deps/prefix
toolchain=$root/cmake/mingw-w64.cmake
mkdir -p "$build_dir"

# Source suites tried in order for each library: the security updates of the release the build machine
# runs, the release itself, then the next release for a package whose files the mirror lacks.
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
security_mirror=${DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
suites=("$release-security" "$release")
[ "$release" = bookworm ] && suites+=(trixie)

seconds_since() { echo "$(($(date +%s) - $1))"; }

apt_dir=$deps/apt
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$apt_dir/lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
  -o APT::Sandbox::User=root -o Acquire::Languages=none)

source_index_fetched=
fetch_source_index() {
  [ -n "$source_index_fetched" ] && return
  mkdir -p "$apt_dir/lists/partial"
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  {
    echo "deb-src [signed-by=$keyring] $security_mirror $release-security main"
    echo "deb-src [signed-by=$keyring] $mirror $release main"
    [ "$release" = bookworm ] && echo "deb-src [signed-by=$keyring] $mirror trixie main"
  } >"$apt_dir/sources.list"
  apt-get "${apt_opts[@]}" -qq update
  source_index_fetched=1
}

# unpack_by_hand DIR: unpacks the original and Debian tarballs that apt-get fetched into DIR/src and
# applies Debian's patches, for a package whose .dsc the mirror could not give. apt-get has checked
# every file it fetched against the signed source index.
unpack_by_hand() {
  local dir=$1 orig
  orig=$(find "$dir" -maxdepth 1 -name '*.orig.tar.*' | head -n 1)
  [ -n "$orig" ] || return 1
  mkdir "$dir/src"
  tar -xf "$orig" -C "$dir/src" --strip-components=1 || return 1
  local debian
  debian=$(find "$dir" -maxdepth 1 -name '*.debian.tar.*' | head -n 1)
  if [ -n "$debian" ]; then
    tar -xf "$debian" -C "$dir/src" || return 1
  else
    debian=$(find "$dir" -maxdepth 1 -name '*.diff.gz' | head -n 1)
    [ -n "$debian" ] || return 1
    zcat "$debian" | patch -s -p1 -d "$dir/src" || return 1
  fi
  local series=$dir/src/debian/patches/series patch
  [ -f "$series" ] || return 0
  for patch in $(sed -e 's/#.*//' -e 's/[[:space:]].*//' "$series"); do
    patch -s -p1 -d "$dir/src" <"$dir/src/debian/patches/$patch" || return 1
  done
}

# fetch_source PACKAGE: Debian's source of PACKAGE unpacked with its patches; prints its folder.
fetch_source() {
  local package=$1 suite dir
  for suite in "${suites[@]}"; do
    dir=$deps/sources/$package-$suite
    rm -rf "$dir" && mkdir -p "$dir"
    if (cd "$dir" && apt-get "${apt_opts[@]}" -qq source "$package/$suite" >"$dir/apt.log" 2>&1); then
      find "$dir" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1
      return
    fi
    echo "apt-get source $package/$suite did not succeed:" >&2
    grep -E '^(E|W):' "$dir/apt.log" | sed 's/^/  /' >&2 || true
    if unpack_by_hand "$dir"; then
      echo "  the .dsc is missing but its tarballs arrived: unpacked them and applied Debian's patches" >&2
      echo "$dir/src"
      return
    fi
  done
  echo "no source of $package could be fetched" >&2
  return 1
}

# install_all WORK SOURCE: builds and installs all of a library.
install_all() {
  cmake --build "$1" >"$1.build.log" 2>&1 || { tail -n 50 "$1.build.log" >&2; return 1; }
  cmake --install "$1" >/dev/null
}

# install_brotli_decoder WORK SOURCE: builds Brotli's decoder alone, as a static library, and installs it with
# its headers and pkg-config files by hand: Brotli 1.0's own install step builds DLLs, the encoder and
# its command line tool too, none of which the program uses (the build machine's generator encodes).
install_brotli_decoder() {
  cmake --build "$1" --target brotlicommon-static brotlidec-static >"$1.build.log" 2>&1 ||
    { tail -n 50 "$1.build.log" >&2; return 1; }
  mkdir -p "$prefix/lib/pkgconfig" "$prefix/include"
  local lib
  for lib in common dec; do
    cp "$1/libbrotli$lib-static.a" "$prefix/lib/libbrotli$lib.a"
    cp "$1/libbrotli$lib.pc" "$prefix/lib/pkgconfig/"
  done
  cp -r "$2/c/include/brotli" "$prefix/include/"
}

# build_library PACKAGE INSTALL_STEP [CMAKE ARGUMENTS]: cross-builds PACKAGE and installs it into the
# prefix with INSTALL_STEP, unless a stamp says a previous run did.
build_library() {
  local package=$1 install_step=$2
  shift 2
  local stamp=$prefix/.built/$package
  [ -f "$stamp" ] && return
  local source began
  began=$(date +%s)
  fetch_source_index
  source=$(fetch_source "$package")
  local work=$deps/build/$package
  rm -rf "$work" && mkdir -p "$deps/build"
  cmake -S "$source" -B "$work" -G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DVELMORA_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$work.configure.log" 2>&1 || { cat "$work.configure.log" >&2; return 1; }
  "$install_step" "$work" "$source"
  mkdir -p "$prefix/.built"
  # The Debian file that names the version built, e.g. pcre2_10.42-1.diff.gz.
  find "$(dirname "$source")" -maxdepth 1 \( -name '*.debian.tar.*' -o -name '*.diff.gz' \) -printf '%f\n' >"$stamp"
  echo "$package for mingw: $(seconds_since "$began") s"
}

start=$(date +%s)
build_library pcre2 install_all -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=OFF \
  -DPCRE2_BUILD_PCRE2_32=OFF -DPCRE2_SUPPORT_UNICODE=ON -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF
build_library brotli install_brotli_decoder -DBROTLI_DISABLE_TESTS=ON
build_library uriparser install_all -DURIPARSER_BUILD_DOCS=OFF -DURIPARSER_BUILD_TESTS=OFF \
  -DURIPARSER_BUILD_TOOLS=OFF -DURIPARSER_BUILD_WCHAR_T=OFF
build_library googletest install_all -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
echo "libraries for mingw: $(seconds_since "$start") s ($(cat "$prefix"/.built/* | tr '\n' ' '))"

start=$(date +%s)
cmake -S tools -B "$build_dir/host-tools" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir/host-tools"
echo "native generators: $(seconds_since "$start") s"

start=$(date +%s)
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVELMORA_WINDOWS_DEPS="$prefix" \
  -DVELMORA_HOST_TOOLS="$build_dir/host-tools/host_tools.cmake" -DVELMORA_BENCH=OFF "$@" >/dev/null
cmake --build "$build_dir"
echo "cross build: $(seconds_since "$start") s"
