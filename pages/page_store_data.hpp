#pragma once

#include <cstddef>

// The generated tables of the embedded page store.
namespace velmora::pages::store_data {

struct Entry {
  const char* key;
  const unsigned char* data;  // Brotli stream
  std::size_t size;
  std::size_t source_size;
};

extern const Entry entries[];
extern const std::size_t entry_count;

}  // namespace velmora::pages::store_data
