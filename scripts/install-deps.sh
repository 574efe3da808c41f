#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the client need.
# Only missing packages are installed; apt-get runs through sudo when we are not root.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ clang pkg-config gperf brotli librsvg2-bin imagemagick
  # the Debian package and its checks
  dpkg-dev file lintian desktop-file-utils appstream
  # libraries
  libgtk-3-dev libwebkit2gtk-4.1-dev libdbusmenu-glib-dev libsqlite3-dev libbrotli-dev
  nlohmann-json3-dev libpcre2-dev liburiparser-dev uuid-dev libfmt-dev libexpected-dev
  # tests, benchmarks, fuzzing
  googletest libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev
  xvfb xauth dbus dbus-x11 xdotool x11-utils wmctrl openbox python3 python3-gi python3-xlib gir1.2-glib-2.0 openssl
  at-spi2-core gir1.2-atspi-2.0
  weston sway xfce4-panel xfconf xcompmgr trayer tint2
  # the Windows build (mingw-w64, and apt-get source's unpacking), its tests under Wine, its installer
  g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 nsis debian-archive-keyring patch xz-utils
  # fonts for the pages: Latin, and the Chinese of the logo's tagline
  fonts-dejavu-core fonts-wqy-microhei
  # the Windows shell's tests under Wine: a tray that docks icons by XEmbed, and the resources read back
  trayer python3-pefile
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
