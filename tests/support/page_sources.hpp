#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::testing {

// The bytes of one file under the page sources the store was built from; the unit test target
// defines VELMORA_PAGES_DIR. An unreadable file yields no bytes, which no store entry equals.
inline std::vector<std::uint8_t> page_source(std::string_view relative_path) {
  std::ifstream in(std::string(VELMORA_PAGES_DIR) + "/" + std::string(relative_path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace velmora::testing
