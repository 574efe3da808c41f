#include "base/page_text.hpp"

#include <fmt/format.h>

#include "base/limits.hpp"
#include "base/utf8.hpp"

namespace velmora {

namespace {

constexpr std::string_view ellipsis = "\xE2\x80\xA6";

// The bytes of one character at `at`: a valid UTF-8 sequence, or the maximal subpart of an invalid one.
std::size_t character_length(std::string_view text, std::size_t at) {
  const int length = utf8_sequence_length(text, at);
  return static_cast<std::size_t>(length > 0 ? length : -length);
}

std::string hex_escape(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) out += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
  return out;
}

// The escaped form of one valid character, or nothing when it is written as it is. C1 controls are
// the two-byte sequences C2 80 to C2 9F.
std::string escape_character(std::string_view character) {
  const auto first = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) {
    switch (first) {
      case '\n':
        return "\\n";
      case '\r':
        return "\\r";
      case '\t':
        return "\\t";
      case '\\':
        return "\\\\";
      default:
        return first < 0x20 || first == 0x7F ? hex_escape(character) : std::string();
    }
  }
  const auto second = static_cast<unsigned char>(character[1]);
  if (character.size() == 2 && first == 0xC2 && second <= 0x9F) return fmt::format("\\u{:04x}", second);
  return {};
}

}  // namespace

std::string shorten(std::string_view text) {
  std::size_t at = 0;
  for (std::size_t characters = 0; at < text.size(); ++characters) {
    if (characters == limits::quoted_characters) return std::string(text.substr(0, at)).append(ellipsis);
    at += character_length(text, at);
  }
  return std::string(text);
}

std::string log_text(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const bool valid = utf8_sequence_length(text, at) > 0;
    const std::string_view character = text.substr(at, character_length(text, at));
    std::string piece = valid ? escape_character(character) : hex_escape(character);
    if (piece.empty()) piece = character;
    if (out.size() + piece.size() > limits::logged_text_bytes) return out.append(ellipsis);
    out += piece;
    at += character.size();
  }
  return out;
}

}  // namespace velmora
