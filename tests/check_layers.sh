#!/bin/sh
# Checks that the program's folders depend on each other one way only, from the bottom up:
#   base/ < config/ < platform/ < pages/ < bridge/ < src/
# and that system and toolkit headers stay in the backends: the GTK, GLib, WebKit and other Linux desktop
# headers in platform/gtk/ alone, the Windows SDK's headers in platform/win32/ alone, POSIX headers in
# the backends alone, and the shared folders of platform/ blind to both backends; so that the core builds
# for either backend unchanged. Prints each include that breaks a rule and fails.
cd "$(dirname "$0")/.." || exit 2
status=0

# forbid FOLDER PATTERN [GREP OPTION]: no include in FOLDER (its sub-folders too) matches PATTERN.
forbid() {
  [ -d "$1" ] || return 0
  if grep -rnE $3 --include='*.hpp' --include='*.cpp' --include='*.h' --include='*.c' "$2" "$1"; then
    echo "$1 includes what its layer may not see"
    status=1
  fi
}

forbid base '#include "(config|platform|pages|bridge|src)/'
forbid config '#include "(platform|pages|bridge|src)/'
forbid platform '#include "(pages|bridge|src)/'
forbid pages '#include "(bridge|src)/'
forbid bridge '#include "src/'

posix_headers='#include <(sys/|arpa/|netinet/|unistd\.h|fcntl\.h|dirent\.h|pthread\.h|dlfcn\.h|signal\.h|pwd\.h)'
linux_desktop_headers='#include <(glib|gio/|gtk/|gdk/|gdk-pixbuf|webkit|jsc/|libsoup|cairo|pango|X11/|libdbusmenu|fontconfig/|uuid/)'
# The Windows SDK's headers, whatever their case: windows.h and the win*.h family, the shell, DWM, COM,
# cryptography and the WebView2 SDK with WRL and WIL.
windows_headers='#include[[:space:]]*<(windows|windowsx|win[a-z0-9_]*|shellapi|shlobj|shlobj_core|shlwapi|shobjidl|shobjidl_core|shellscalingapi|shtypes|knownfolders|dwmapi|uxtheme|commctrl|commdlg|objbase|objidl|combaseapi|unknwn|ole2|oleauto|rpc|rpcdce|bcrypt|wincrypt|ntstatus|processthreadsapi|synchapi|tlhelp32|psapi|versionhelpers|dbghelp|wtsapi32|iphlpapi|propkey|propvarutil|strsafe|sdkddkver|comdef|comutil|atlbase|webview2[a-z0-9_]*)\.h>|#include[[:space:]]*<(wrl|wil|winrt)[/.>]'

for folder in base config pages bridge src; do
  forbid "$folder" "$posix_headers"
  forbid "$folder" "$linux_desktop_headers"
  forbid "$folder" "$windows_headers" -i
done
for pattern in "$posix_headers" "$linux_desktop_headers"; do
  if grep -nE "$pattern" platform/*.hpp platform/*.cpp; then
    echo "platform/ outside its backends includes a system header"
    status=1
  fi
done
if grep -niE "$windows_headers" platform/*.hpp platform/*.cpp; then
  echo "platform/ outside its backends includes a Windows header"
  status=1
fi
# Every other folder of platform/ (the window logic both backends share) is as neutral as platform/
# itself, and sees neither backend.
for folder in platform/*/; do
  folder=${folder%/}
  case $folder in platform/gtk | platform/win32) continue ;; esac
  forbid "$folder" "$posix_headers"
  forbid "$folder" "$linux_desktop_headers"
  forbid "$folder" "$windows_headers" -i
  forbid "$folder" '#include "platform/(gtk|win32)/'
done
forbid platform/gtk "$windows_headers" -i
forbid platform/win32 "$linux_desktop_headers"
exit $status
