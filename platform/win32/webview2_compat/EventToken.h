// WebView2.h includes "EventToken.h" as the Windows SDK spells it; mingw-w64 ships the same header as
// eventtoken.h, which a case-sensitive file system does not find under the other name. Goes when the
// build stops running on such a file system or mingw-w64 ships the mixed-case name.
#pragma once
#include <eventtoken.h>
