#pragma once

#include <optional>
#include <string>

namespace velmora::platform::win32 {

// Why the web views cannot keep their data in `folder`: it cannot be made, something other than a
// folder stands in its place, or a file cannot be made in it (one is made exclusively and removed at
// once). Nothing when they can. WebView2 fails to make a web view on such a folder and says only that
// it failed; the program says what is wrong and where before it asks. Any thread.
std::optional<std::string> data_folder_failure(const std::wstring& folder);

// Says once that the site's stored data may be lost when the disk of `folder` has less than the
// reserve free. Returns whether it has said so (in this call or an earlier one). Any thread.
bool check_free_space(const std::wstring& folder);

}  // namespace velmora::platform::win32
