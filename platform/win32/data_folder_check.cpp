#include "platform/win32/data_folder_check.hpp"

#include "platform/win32/win32_headers.hpp"

#include <shlobj.h>

#include <fmt/format.h>

#include "platform/data_folder.hpp"
#include "platform/note.hpp"
#include "platform/win32/system_error.hpp"
#include "platform/win32/wide_text.hpp"

namespace velmora::platform::win32 {

namespace {

constexpr const wchar_t* probe_name = L"\\.velmora-write-check-";

constexpr const char* not_a_folder =
    "the data folder {} is a file, not a folder: the web views cannot keep their data; move the file away";
constexpr const char* cannot_make =
    "the data folder {} cannot be made ({}): the web views cannot keep their data; make its parent writable";
constexpr const char* cannot_write =
    "the data folder {} cannot be written ({}): the web views cannot keep their data; make it writable";
constexpr const char* low_space_kind = "low space";
constexpr const char* low_space_note =
    "the disk of the data folder {} has {} MiB free, less than {} MiB: the site's stored data (the "
    "signed-in session) may be lost; free some space";

}  // namespace

std::optional<std::string> data_folder_failure(const std::wstring& folder) {
  const std::string shown = to_utf8(folder);
  const int created = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  if (created != ERROR_SUCCESS && created != ERROR_ALREADY_EXISTS && created != ERROR_FILE_EXISTS) {
    return fmt::format(cannot_make, shown, system_error_text(static_cast<DWORD>(created)));
  }
  // "Already exists" is said of a file of that name as well as of a folder.
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return fmt::format(cannot_make, shown, system_error_text(GetLastError()));
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return fmt::format(not_a_folder, shown);
  // Made new, never opened through an existing file or link, and gone when its handle closes.
  const std::wstring probe = folder + probe_name + std::to_wstring(GetCurrentProcessId());
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fmt::format(cannot_write, shown, system_error_text(GetLastError()));
  CloseHandle(file);
  return std::nullopt;
}

bool check_free_space(const std::wstring& folder) {
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return false;
  if (available.QuadPart >= low_space_reserve) return false;
  note_once(low_space_kind,
            fmt::format(low_space_note, to_utf8(folder), available.QuadPart >> 20, low_space_reserve >> 20));
  return true;
}

}  // namespace velmora::platform::win32
