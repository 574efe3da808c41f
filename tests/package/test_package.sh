#!/usr/bin/env bash
# Builds the Debian package from a build folder (the first argument) with CPack, checks it as Debian's
# tools do, installs it with apt-get, starts the installed client on a virtual display and sees its
# splash page, and removes the package again. It changes /usr, so it needs root (without, it exits 77:
# skipped), and one run at a time per machine holds a lock.
set -euo pipefail
build_dir=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing a package needs root"
  exit 77
fi
exec 9>/tmp/velmora-package-test.lock
flock 9

started=$SECONDS
work=$(mktemp -d)
installed=0
cleanup() {
  local status=$?
  if [ "$installed" = 1 ]; then
    apt-get purge -y -qq -o DPkg::Lock::Timeout=300 velmora >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
  echo "package test: $((SECONDS - started)) s"
  exit "$status"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

deb=$work/velmora_1.0.10_$(dpkg --print-architecture).deb
echo "== cpack -G DEB"
(cd "$build_dir" && cpack -G DEB -B "$work" >/dev/null)
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$work")"

echo "== control fields"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Section)" = web ] || fail "section: $(field Section)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "maintainer: $(field Maintainer)"
[[ "$(field Homepage)" =~ ^https:// ]] || fail "homepage: $(field Homepage)"
[ "$(field Description | wc -l)" -ge 3 ] || fail "description has no body: $(field Description)"
depends=$(field Depends)
for needed in "fonts-wqy-microhei | fonts-noto-cjk" libwebkit2gtk-4.1-0 libgtk-3-0 libdbusmenu-glib4; do
  [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

echo "== contents"
dpkg-deb -x "$deb" "$work/root"
for file in usr/bin/velmora usr/share/applications/com.velmora.zorv.desktop \
    usr/share/metainfo/com.velmora.zorv.metainfo.xml usr/share/icons/hicolor/scalable/apps/com.velmora.zorv.svg \
    usr/share/doc/velmora/copyright usr/share/doc/velmora/changelog.gz usr/share/man/man1/velmora.1.gz; do
  [ -f "$work/root/$file" ] || fail "the package lacks /$file"
done
for size in 16 24 32 48 64 128 256; do
  [ -f "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/com.velmora.zorv.png" ] || fail "no ${size}px icon"
done
if readelf -S "$work/root/usr/bin/velmora" | grep -qE '\.symtab|\.debug_info'; then
  fail "the executable is not stripped"
fi

echo "== lintian"
lintian --fail-on error -I "$deb"

echo "== apt-get install"
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$deb" >/dev/null
[ "$(dpkg-query -W -f='${Version}' velmora)" = 1.0.10 ] || fail "velmora 1.0.10 is not installed"

echo "== validate the installed desktop entry and metadata"
desktop-file-validate /usr/share/applications/com.velmora.zorv.desktop
appstreamcli validate --no-net /usr/share/metainfo/com.velmora.zorv.metainfo.xml

echo "== start /usr/bin/velmora"
(cd "$here" && PYTHONPATH="$here/../e2e" "$here/../with_display.sh" /usr/bin/python3 -m unittest -v installed_client)

echo "== apt-get purge"
apt-get purge -y -qq -o DPkg::Lock::Timeout=300 velmora >/dev/null
installed=0
[ ! -e /usr/bin/velmora ] || fail "/usr/bin/velmora is still there after removal"
[ ! -e /usr/share/applications/com.velmora.zorv.desktop ] || fail "the desktop entry is still there after removal"
echo "package test passed"
