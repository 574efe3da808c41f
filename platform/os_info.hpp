#pragma once

#include <optional>
#include <string>

namespace velmora::platform {

// Facts about the running system for the Os page API module, as the backend reads them.
struct OsInfo {
  std::string platform;  // "linux"
  std::string os_type;   // "Linux"
  std::string arch;      // the machine the kernel reports, e.g. "x86_64"
  // The kernel's release numbers as "major.minor.patch"; nothing when they cannot be read.
  std::optional<std::string> version;
  // The temporary folder, ending with "/". Bytes as the system gives them.
  std::string temp_dir;
  // The user's message locale as a language tag ("zh-CN"); nothing for the C locale or none.
  std::optional<std::string> locale;
};

}  // namespace velmora::platform
