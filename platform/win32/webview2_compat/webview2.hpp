// The WebView2 SDK as the Windows backend and its tests include it, with what mingw-w64 lacks for it.
// Everything the SDK needs beyond its own headers is made up here and in this folder:
// - EventToken.h under the name WebView2.h asks for (see EventToken.h beside this file);
// - a __CRT_UUID_DECL for every interface, made by cmake/webview2.cmake from WebView2.h's IID
//   definitions, so that __uuidof, IID_PPV_ARGS and ComPtr::As work as they do with MSVC.
// WebView2EnvironmentOptions.h is not included: it implements the options object with WRL's
// implements.h, which mingw-w64 lacks; the backend implements the interface itself.
#pragma once

#include <windows.h>
#include <objidl.h>

#include <WebView2.h>

#include "webview2_uuids.inc"
