#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora::pages {

// The read-only table of files compiled into the program, keyed by asset key ("/assets/logo.svg").
// Values are stored Brotli-compressed; every lookup decompresses afresh into a buffer the caller owns.
class PageStore {
 public:
  // The store generated from pages/src at build time.
  static const PageStore& embedded();

  // Exact, case-sensitive lookup of the whole key. A value that fails to decompress counts as missing.
  // Safe to call from any thread.
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;

  // Every key of the store, in build order.
  std::vector<std::string_view> keys() const;
};

}  // namespace velmora::pages
