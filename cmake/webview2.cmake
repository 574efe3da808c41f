# The WebView2 SDK for the Windows build: fetched from NuGet into the build folder at configure time
# (scripts/fetch-webview2.sh), never kept in the repository.
#
# Gives:
#   webview2_sdk               an interface target: WebView2.h and what mingw-w64 needs to compile it
#   VELMORA_WEBVIEW2_LOADER    the SDK's WebView2Loader.dll, shipped beside velmora.exe
#
# Code includes the SDK only through platform/win32/webview2_compat/webview2.hpp.

get_filename_component(velmora_root ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(VELMORA_WEBVIEW2_SDK "" CACHE PATH "Root of an unpacked Microsoft.Web.WebView2 package; fetched when empty")
if(NOT VELMORA_WEBVIEW2_SDK)
  execute_process(
    COMMAND ${velmora_root}/scripts/fetch-webview2.sh ${CMAKE_BINARY_DIR}/webview2-sdk
    OUTPUT_VARIABLE fetched OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE fetch_status)
  if(NOT fetch_status EQUAL 0)
    message(FATAL_ERROR "The WebView2 SDK could not be fetched (scripts/fetch-webview2.sh)")
  endif()
  set(VELMORA_WEBVIEW2_SDK ${fetched} CACHE PATH "Root of an unpacked Microsoft.Web.WebView2 package; fetched when empty" FORCE)
endif()

set(webview2_include ${VELMORA_WEBVIEW2_SDK}/build/native/include)
set(VELMORA_WEBVIEW2_LOADER ${VELMORA_WEBVIEW2_SDK}/build/native/x64/WebView2Loader.dll)
if(NOT EXISTS ${webview2_include}/WebView2.h OR NOT EXISTS ${VELMORA_WEBVIEW2_LOADER})
  message(FATAL_ERROR "${VELMORA_WEBVIEW2_SDK} holds no WebView2 SDK")
endif()

# mingw-w64's __uuidof needs a __CRT_UUID_DECL for each interface, which MSVC reads from the
# __declspec(uuid) in WebView2.h instead. They are made from the header's own IID definitions, so they
# cannot drift from it.
set(webview2_generated ${CMAKE_BINARY_DIR}/generated/webview2)
set(webview2_uuids ${webview2_generated}/webview2_uuids.inc)
if(NOT EXISTS ${webview2_uuids} OR ${webview2_include}/WebView2.h IS_NEWER_THAN ${webview2_uuids})
  file(STRINGS ${webview2_include}/WebView2.h iid_lines
       REGEX "^EXTERN_C __declspec\\(selectany\\) const IID IID_[A-Za-z0-9_]+ = {.*};")
  set(declarations "// Made from WebView2.h by cmake/webview2.cmake.\n")
  foreach(line IN LISTS iid_lines)
    string(REGEX REPLACE "^.*const IID IID_([A-Za-z0-9_]+) = (.*);.*$" "\\1" name "${line}")
    string(REGEX REPLACE "^.*const IID IID_([A-Za-z0-9_]+) = (.*);.*$" "\\2" value "${line}")
    string(REPLACE "{" "" value "${value}")
    string(REPLACE "}" "" value "${value}")
    string(APPEND declarations "__CRT_UUID_DECL(${name}, ${value})\n")
  endforeach()
  list(LENGTH iid_lines iid_count)
  if(iid_count LESS 100)
    message(FATAL_ERROR "Found only ${iid_count} interface ids in ${webview2_include}/WebView2.h")
  endif()
  file(WRITE ${webview2_uuids} "${declarations}")
endif()

# The runtime version the SDK was built for, which the environment options hand to the runtime: read
# from the SDK's own options header, so that it follows the pinned SDK.
set(webview2_target ${webview2_generated}/webview2_target_version.inc)
set(webview2_options_header ${webview2_include}/WebView2EnvironmentOptions.h)
if(NOT EXISTS ${webview2_target} OR ${webview2_options_header} IS_NEWER_THAN ${webview2_target})
  file(STRINGS ${webview2_options_header} target_lines
       REGEX "^#define CORE_WEBVIEW_TARGET_PRODUCT_VERSION L\"[0-9.]+\"")
  list(LENGTH target_lines target_count)
  if(NOT target_count EQUAL 1)
    message(FATAL_ERROR "No single CORE_WEBVIEW_TARGET_PRODUCT_VERSION in ${webview2_options_header}")
  endif()
  string(REGEX REPLACE "^.*(L\"[0-9.]+\").*$" "\\1" target_version "${target_lines}")
  file(WRITE ${webview2_target} "// Made from WebView2EnvironmentOptions.h by cmake/webview2.cmake.\n${target_version}\n")
endif()

add_library(webview2_sdk INTERFACE)
# System includes: the SDK's generated headers are not held to our warning flags.
target_include_directories(webview2_sdk SYSTEM INTERFACE
  ${webview2_include} ${velmora_root}/platform/win32/webview2_compat ${webview2_generated})
