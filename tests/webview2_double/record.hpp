#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmora::webview2_double {

// One line of JSON appended to the log the test reads (VELMORA_WEBVIEW2_DOUBLE_LOG), written whole
// with one WriteFile so that lines never mix. Nothing is written when the variable is not set.
void record(const nlohmann::json& line);

// UTF-16 at the interface, UTF-8 in the log.
std::string narrow(const wchar_t* text);
std::wstring widen(std::string_view text);
// A copy for an [out] string of the interface, which the caller frees with CoTaskMemFree.
LPWSTR co_task_copy(std::wstring_view text);

// The value of an environment variable, empty when unset.
std::wstring environment_value(const wchar_t* name);

}  // namespace velmora::webview2_double
