#!/bin/sh
# Checks that the program's folders depend on each other one way only, from the bottom up:
#   base/ < config/ < platform/ < pages/ < bridge/ < src/
# and that only the GTK backend (platform/gtk/) names a system or toolkit header, so that the core builds
# for another backend unchanged. Prints each include that breaks a rule and fails.
cd "$(dirname "$0")/.." || exit 2
status=0

# forbid FOLDER PATTERN: no include in FOLDER (its sub-folders too) matches PATTERN.
forbid() {
  if grep -rnE --include='*.hpp' --include='*.cpp' "$2" "$1"; then
    echo "$1 includes what its layer may not see"
    status=1
  fi
}

forbid base '#include "(config|platform|pages|bridge|src)/'
forbid config '#include "(platform|pages|bridge|src)/'
forbid platform '#include "(pages|bridge|src)/'
forbid pages '#include "(bridge|src)/'
forbid bridge '#include "src/'

system_headers='#include <(sys/|arpa/|netinet/|unistd\.h|fcntl\.h|dirent\.h|pthread\.h|dlfcn\.h|signal\.h|pwd\.h|glib|gio/|gtk/|gdk/|webkit|libsoup|X11/|libdbusmenu|fontconfig/|windows\.h)'
for folder in base config pages bridge src; do
  forbid "$folder" "$system_headers"
done
if grep -nE "$system_headers" platform/*.hpp platform/*.cpp; then
  echo "platform/ outside its backend includes a system header"
  status=1
fi
exit $status
