/*
 * Gathers the system's facts into one OsInfo. If uname fails, the architecture stays "unknown" and
 * the version empty, while the temporary folder and language are still filled in.
 */
#include "platform/gtk/os_info.hpp"

#include <glib.h>
#include <sys/utsname.h>

#include <regex>

namespace velmora::platform::gtk {

namespace {

constexpr const char* platform_name = "linux";
constexpr const char* os_type_name = "Linux";
constexpr const char* unknown_arch = "unknown";

std::optional<std::string> kernel_version(const utsname& name) {
  // "6.1.0-18-amd64" → 6.1.0; a release with fewer numbers gets zeros.
  static const std::regex numbers(R"(^(\d+)(?:\.(\d+))?(?:\.(\d+))?)");
  std::cmatch match;
  if (!std::regex_search(name.release, match, numbers)) return std::nullopt;
  // An optional group that did not match counts as zero: "6.1-custom" gives 6.1.0.
  auto part = [&](int i) { return match[i].matched ? match[i].str() : std::string("0"); };
  return part(1) + "." + part(2) + "." + part(3);
}

std::string temp_dir() {
  std::string dir = g_get_tmp_dir();
  if (!dir.ends_with('/')) dir += '/';
  return dir;
}

std::optional<std::string> language_tag() {
  // The C library's own order for the message locale.
  const char* value = nullptr;
  // A variable set to an empty string is passed over like an unset one. The value left after the
  // last name may still be empty, hence the check below.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    value = g_getenv(name);
    if (value && *value) break;
  }
  if (!value || !*value) return std::nullopt;
  std::string locale = value;
  // Cuts off encoding and modifier: "de_DE.UTF-8@euro" becomes "de_DE", then "de-DE" below.
  // Without either mark, find_first_of gives npos and the whole string stays.
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
  for (char& c : locale) {
    if (c == '_') c = '-';
  }
  return locale;
}

}  // namespace

OsInfo read_os_info() {
  OsInfo info{platform_name, os_type_name, unknown_arch, std::nullopt, temp_dir(), language_tag()};
  if (utsname name{}; uname(&name) == 0) {
    info.arch = name.machine;
    info.version = kernel_version(name);
  }
  return info;
}

}  // namespace velmora::platform::gtk
