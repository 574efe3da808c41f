#pragma once

#include <optional>
#include <string>

namespace velmora::platform {

// Facts about the running system for the Os page API module. Any thread.
struct OsInfo {
  static const char* platform();  // "linux"
  static const char* os_type();   // "Linux"
  static std::string arch();      // the machine the kernel reports, e.g. "x86_64"
  // The kernel's release numbers as "major.minor.patch"; nothing when they cannot be read.
  static std::optional<std::string> version();
  // The temporary folder ($TMPDIR or /tmp), ending with "/". Bytes as the system gives them.
  static std::string temp_dir();
  // The user's message locale as a language tag ("zh-CN"); nothing for the C locale or none.
  static std::optional<std::string> locale();
};

}  // namespace velmora::platform
