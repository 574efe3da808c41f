#pragma once

#include <string>
#include <string_view>

namespace velmora::platform::win32 {

// The program keeps its texts in UTF-8; Win32 takes UTF-16. Texts cross at each call into the system
// and nowhere else. A byte sequence that is not UTF-8 arrives as U+FFFD, and characters outside the
// Basic Multilingual Plane cross as surrogate pairs both ways. Any thread.
std::wstring to_wide(std::string_view text);
// A lone surrogate, which no UTF-8 text can hold, comes back as U+FFFD.
std::string to_utf8(std::wstring_view text);
// A file name as bytes for a reader that checks UTF-8: the text in UTF-8, except that a lone surrogate
// (which NTFS names may hold) keeps its three-byte form, which no UTF-8 reader accepts, so that the
// name is refused rather than changed.
std::string to_system_bytes(std::wstring_view text);

}  // namespace velmora::platform::win32
