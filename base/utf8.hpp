#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// Valid UTF-8 is returned unchanged; each maximal invalid subsequence becomes U+FFFD, as the
// Unicode standard's "substitution of maximal subparts" practice (and every browser) does it.
std::string utf8_lossy(std::string_view bytes);

// Whether the bytes are valid UTF-8 as they stand, so that utf8_lossy would return them unchanged.
bool is_valid_utf8(std::string_view bytes);

// The length of the valid UTF-8 sequence that starts at byte `at`; when none starts there, minus the
// length of the maximal subpart of one, which lossy decoding replaces with one U+FFFD.
int utf8_sequence_length(std::string_view bytes, std::size_t at);

// The largest length, at most `max_bytes`, at which valid UTF-8 text can be cut without splitting a
// character.
std::size_t utf8_cut(std::string_view text, std::size_t max_bytes);

// Decodes every %XX escape with two hex digits; other "%" signs stay as they are.
std::string percent_decode(std::string_view text);

}  // namespace velmora
