#pragma once

#include <utility>

#include <tl/expected.hpp>

namespace velmora {

// The value a successful result holds, moved out; nothing for a result without a value.
template <typename T, typename E>
T release_value(tl::expected<T, E>&& result) {
  return std::move(*result);
}
template <typename E>
void release_value(tl::expected<void, E>&&) {}

}  // namespace velmora

// Evaluates `expression`, a tl::expected. On failure the enclosing function returns the failure as it
// stands; on success the whole TRY(...) is the value it holds, so that a chain of reading steps reads
// as one line each. The function must return a tl::expected with the same error type. A GNU statement
// expression, which g++ and clang both take; __extension__ keeps -Wpedantic quiet about it.
#define TRY(expression)                                                                 \
  __extension__({                                                                       \
    auto velmora_try_result = (expression);                                             \
    if (!velmora_try_result) return tl::unexpected(std::move(velmora_try_result.error())); \
    ::velmora::release_value(std::move(velmora_try_result));                      \
  })
