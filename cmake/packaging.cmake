# The Debian package: `cpack -G DEB` in a build folder (scripts/package.sh does both steps) makes
# velmora_<version>_<arch>.deb from what `cmake --install` puts under /usr, with a -dbgsym package
# beside it when the build has debug information.
set(VELMORA_HOMEPAGE "https://www.velmora.com" CACHE STRING "The product's home page, named by the package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "Velmora desktop team <desktop@velmora.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VELMORA_HOMEPAGE})
# The libraries come from the executable itself; the splash page's tagline and the tray menu are
# Chinese, which no font that every desktop has can draw.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "desktop client of the Velmora football match-data service
Velmora covers football (soccer) matches: live match coverage, expert
analysis, match statistics, AI predictions and exclusive news.
.
This package holds the desktop client: a window onto the Velmora site
with a loading screen while the site starts and a notification-area icon
that hides, shows and closes it. It needs an Internet connection.")
# The executable goes stripped. With debug information at hand CPack splits it off into the -dbgsym
# package and strips the executable itself; without, it strips while installing.
if(CMAKE_BUILD_TYPE MATCHES "^(Debug|RelWithDebInfo)$")
  set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
else()
  set(CPACK_STRIP_FILES ON)
endif()

include(CPack)
