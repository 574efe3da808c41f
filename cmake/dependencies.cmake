# The libraries the core links, as VELMORA_CORE_LIBRARIES; on Linux also those of the GTK backend.
find_package(PkgConfig REQUIRED)

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows_dependencies.cmake)
else()
  find_package(nlohmann_json 3 REQUIRED)
  find_package(fmt REQUIRED)
  find_package(tl-expected REQUIRED)

  pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)
  pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
  pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)
  pkg_check_modules(URIPARSER REQUIRED IMPORTED_TARGET liburiparser)
  # The GTK backend checks the cookie store before the engine opens it.
  pkg_check_modules(SQLITE REQUIRED IMPORTED_TARGET sqlite3)
  pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1 dbusmenu-glib-0.4 gio-unix-2.0 x11 fontconfig)

  set(VELMORA_CORE_LIBRARIES
    nlohmann_json::nlohmann_json fmt::fmt tl::expected
    PkgConfig::BROTLI PkgConfig::PCRE2 PkgConfig::UUID PkgConfig::URIPARSER)
endif()

find_program(GPERF gperf REQUIRED)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
# Debian names ImageMagick's converter after its version; a plain `convert` earlier on PATH may be another tool.
find_program(MAGICK_CONVERT NAMES convert-im6.q16 convert-im6 convert PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
