#include "platform/win32/os_info.hpp"

#include <string>

#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_headers.hpp"

namespace velmora::platform::win32 {

namespace {

constexpr const char* platform_name = "win32";
constexpr const char* os_type_name = "Windows_NT";
constexpr const char* unknown_arch = "unknown";

// The system's processor, not this process's: a 64-bit build has one answer.
std::string arch() {
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64:
      return "x86_64";
    case PROCESSOR_ARCHITECTURE_ARM64:
      return "aarch64";
    case PROCESSOR_ARCHITECTURE_INTEL:
      return "x86";
    default:
      return unknown_arch;
  }
}

// GetVersionEx answers what the program's manifest declares; the kernel's own call answers what the
// system is. It lives in ntdll, which every process has loaded, and the SDK declares it for drivers
// only, so it is looked up.
std::optional<std::string> version() {
  using RtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!ntdll) return std::nullopt;
  auto get_version = reinterpret_cast<RtlGetVersion>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  if (!get_version) return std::nullopt;
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (get_version(&info) != 0) return std::nullopt;
  return std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + "." +
         std::to_string(info.dwBuildNumber);
}

std::string temp_dir() {
  wchar_t buffer[MAX_PATH + 2]{};
  const DWORD length = GetTempPathW(static_cast<DWORD>(std::size(buffer)), buffer);
  if (length == 0 || length >= std::size(buffer)) return {};
  return to_system_bytes(std::wstring_view(buffer, length));
}

std::optional<std::string> locale() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH]{};
  const int length = GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
  if (length <= 1) return std::nullopt;
  return to_utf8(std::wstring_view(name, static_cast<std::size_t>(length - 1)));
}

}  // namespace

OsInfo read_os_info() { return OsInfo{platform_name, os_type_name, arch(), version(), temp_dir(), locale()}; }

}  // namespace velmora::platform::win32
