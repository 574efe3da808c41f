#pragma once

#include "tests/webview2_double/dispatcher.hpp"

// What the double keeps for the whole process, on the UI thread.
namespace velmora::webview2_double {

// The UI thread's dispatcher, made with the first environment and kept until the process ends, so that
// no posted closure ever outlives the window that runs it.
Dispatcher& dispatcher();

// Whether the test has taken the network away: navigations to addresses no filter answers then fail
// as a refused connection would.
bool network_down();
void set_network_down(bool down);

// The version the double reports for the runtime it stands in for.
inline constexpr const wchar_t* runtime_version = L"131.0.2903.40 (double)";

}  // namespace velmora::webview2_double
