#pragma once

#include <string>

#include "platform/win32/win32_headers.hpp"

namespace velmora::platform::win32 {

// The system's own text for an error code, in UTF-8 without the trailing line break, or the code in
// hexadecimal when the system has none. Any thread.
std::string system_error_text(DWORD code);

// A COM result as the system words it, followed by its code in hexadecimal, which the words may not
// name: "Unspecified error (0x80004005)". Any thread.
std::string result_text(HRESULT result);

}  // namespace velmora::platform::win32
