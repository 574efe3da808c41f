# The core's libraries in a mingw-w64 build (cmake/mingw-w64.cmake). PCRE2, Brotli, uriparser and
# GoogleTest are static libraries built for mingw into VELMORA_WINDOWS_DEPS by scripts/build-windows.sh.
# nlohmann/json, tl::expected and fmt are used header-only, straight from the build machine's Debian
# headers: a folder of links to just those three keeps the rest of /usr/include, which would break
# mingw's own headers, out of the include path.
set(header_links ${CMAKE_BINARY_DIR}/header-only-libraries)
file(MAKE_DIRECTORY ${header_links})
foreach(folder nlohmann fmt tl)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: install nlohmann-json3-dev, libfmt-dev and libexpected-dev")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${header_links}/${folder} SYMBOLIC)
endforeach()

add_library(velmora_header_only_libraries INTERFACE IMPORTED)
set_target_properties(velmora_header_only_libraries PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${header_links}
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${header_links}
  INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY)

# The decoder's static library needs Brotli's common one after it, which its .pc file names only for
# static linking.
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlicommon)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
# uriparser's package names URI_STATIC_BUILD for its static library, which its .pc file does not.
find_package(uriparser 0.9 CONFIG REQUIRED COMPONENTS char)

# PCRE2's header declares its functions without dllimport only when PCRE2_STATIC is defined, which its
# .pc file leaves out.
set_property(TARGET PkgConfig::PCRE2 APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS PCRE2_STATIC)

set(VELMORA_CORE_LIBRARIES velmora_header_only_libraries PkgConfig::BROTLI PkgConfig::PCRE2 uriparser::uriparser)
