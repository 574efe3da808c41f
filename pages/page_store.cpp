/*
 * Looks up embedded files by key and unpacks them. A generated hash gives the candidate entry, its
 * name is compared in full, and the entry's Brotli stream is then decoded into a new buffer. The
 * tables are only read, so lookups share no changing state.
 */
#include "pages/page_store.hpp"

#include <brotli/decode.h>

#include <cstring>

#include "pages/page_store_data.hpp"
#include "pages/page_store_hash.hpp"

namespace velmora::pages {

namespace {

std::optional<std::vector<std::uint8_t>> decompress(const unsigned char* data, std::size_t size) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::vector<std::uint8_t> out;
  // The compressed size is only a first guess; the buffer grows as chunks arrive.
  out.reserve(size);
  const std::uint8_t* next_in = data;
  std::size_t available_in = size;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  std::uint8_t chunk[4096];
  // The whole input is supplied at once, so a request for more input means a truncated stream: it
  // ends the loop and counts as failure.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t* next_out = chunk;
    std::size_t available_out = sizeof chunk;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.insert(out.end(), chunk, next_out);
  }
  // Freed before the result is checked, so both exits release the decoder.
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

}  // namespace

const PageStore& PageStore::embedded() {
  static const PageStore store;
  return store;
}

std::optional<std::vector<std::uint8_t>> PageStore::get(std::string_view key) const {
  const PageStoreKey* hit = PageStoreHash::find(key.data(), key.size());
  // gperf compares with strncmp, which stops at a NUL byte; the whole key must match.
  if (hit == nullptr || std::strlen(hit->name) != key.size() || std::memcmp(hit->name, key.data(), key.size()) != 0) {
    return std::nullopt;
  }
  // The hash's index refers to this array, so both generated tables must keep the same numbering.
  const store_data::Entry& entry = store_data::entries[hit->index];
  return decompress(entry.data, entry.size);
}

std::vector<std::string_view> PageStore::keys() const {
  std::vector<std::string_view> keys;
  for (std::size_t i = 0; i < store_data::entry_count; ++i) keys.emplace_back(store_data::entries[i].key);
  return keys;
}

}  // namespace velmora::pages
