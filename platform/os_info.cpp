/*
 * Reads system facts from uname, the environment and the standard library, giving a fallback or
 * nothing when a source fails.
 */
#include "platform/os_info.hpp"

#include <sys/utsname.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

namespace velmora::platform {

const char* OsInfo::platform() { return "linux"; }

const char* OsInfo::os_type() { return "Linux"; }

std::string OsInfo::arch() {
  utsname name{};
  if (uname(&name) != 0) return "unknown";
  return name.machine;
}

std::optional<std::string> OsInfo::version() {
  utsname name{};
  if (uname(&name) != 0) return std::nullopt;
  // "6.1.0-18-amd64" → 6.1.0; a release with fewer numbers gets zeros.
  static const std::regex numbers(R"(^(\d+)(?:\.(\d+))?(?:\.(\d+))?)");
  std::cmatch match;
  if (!std::regex_search(name.release, match, numbers)) return std::nullopt;
  auto part = [&](int i) { return match[i].matched ? match[i].str() : std::string("0"); };
  return part(1) + "." + part(2) + "." + part(3);
}

std::string OsInfo::temp_dir() {
  std::error_code error;
  std::string dir = std::filesystem::temp_directory_path(error).string();
  // A TMPDIR that names no existing directory sets the error instead of throwing, and /tmp then
  // stands in.
  if (error || dir.empty()) dir = "/tmp";
  if (!dir.ends_with('/')) dir += '/';
  return dir;
}

std::optional<std::string> OsInfo::locale() {
  // The C library's own order for the message locale.
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    value = std::getenv(name);
    // An empty variable counts as unset, so the search goes on to the next name.
    if (value && *value) break;
  }
  if (!value || !*value) return std::nullopt;
  std::string locale = value;
  // Drops the encoding and modifier: "de_DE.UTF-8" becomes "de_DE" here and "de-DE" below.
  locale = locale.substr(0, locale.find_first_of(".@"));
  // Tested after the cut, so that "C.UTF-8" also counts as no locale.
  if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
  for (char& c : locale) {
    if (c == '_') c = '-';
  }
  return locale;
}

}  // namespace velmora::platform
