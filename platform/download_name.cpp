#include "platform/download_name.hpp"

#include "base/utf8.hpp"

namespace velmora::platform {

namespace {
// The longest file name common file systems take, in bytes.
constexpr std::size_t max_name_bytes = 255;
constexpr const char* fallback_name = "download";
}  // namespace

std::string download_file_name(std::string_view suggested) {
  // Only the last part: a suggestion never picks the folder.
  if (const auto separator = suggested.find_last_of("/\\"); separator != std::string_view::npos) {
    suggested.remove_prefix(separator + 1);
  }
  std::string name = utf8_lossy(suggested);
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '_';
  }
  // A leading dot would hide the file from the user who saved it.
  name.erase(0, name.find_first_not_of(". "));
  name.erase(name.find_last_not_of(' ') + 1);
  name.resize(utf8_cut(name, max_name_bytes));
  return name.empty() ? fallback_name : name;
}

}  // namespace velmora::platform
