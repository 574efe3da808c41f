#include "pages/content_sniffer.hpp"

#include <array>
#include <cstddef>

namespace velmora::pages {

namespace {

// A byte pattern with its mask, as the MIME Sniffing standard writes them. `skip_ws` lets leading
// whitespace bytes precede the pattern; `terminated` asks for a space or ">" right after it.
struct Signature {
  std::string_view pattern;
  std::string_view mask;  // empty: every byte must match exactly
  std::string_view type;
  bool skip_ws = false;
  bool terminated = false;
  bool ascii_case_insensitive = false;
};

using namespace std::string_view_literals;

constexpr std::string_view full = ""sv;

// Markup first: the standard's order puts the HTML table before the binary formats.
constexpr std::array signatures{
    Signature{"<!DOCTYPE HTML"sv, full, "text/html", true, true, true},
    Signature{"<HTML"sv, full, "text/html", true, true, true},
    Signature{"<HEAD"sv, full, "text/html", true, true, true},
    Signature{"<SCRIPT"sv, full, "text/html", true, true, true},
    Signature{"<IFRAME"sv, full, "text/html", true, true, true},
    Signature{"<H1"sv, full, "text/html", true, true, true},
    Signature{"<DIV"sv, full, "text/html", true, true, true},
    Signature{"<FONT"sv, full, "text/html", true, true, true},
    Signature{"<TABLE"sv, full, "text/html", true, true, true},
    Signature{"<A"sv, full, "text/html", true, true, true},
    Signature{"<STYLE"sv, full, "text/html", true, true, true},
    Signature{"<TITLE"sv, full, "text/html", true, true, true},
    Signature{"<B"sv, full, "text/html", true, true, true},
    Signature{"<BODY"sv, full, "text/html", true, true, true},
    Signature{"<BR"sv, full, "text/html", true, true, true},
    Signature{"<P"sv, full, "text/html", true, true, true},
    Signature{"<!--"sv, full, "text/html", true, true, false},
    Signature{"<?xml"sv, full, "text/xml", true, false, false},
    Signature{"%PDF-"sv, full, "application/pdf"},
    Signature{"%!PS-Adobe-"sv, full, "application/postscript"},
    Signature{"\xFE\xFF"sv, full, "text/plain"},
    Signature{"\xFF\xFE"sv, full, "text/plain"},
    Signature{"\xEF\xBB\xBF"sv, full, "text/plain"},
    // Images.
    Signature{"\x00\x00\x01\x00"sv, full, "image/x-icon"},
    Signature{"\x00\x00\x02\x00"sv, full, "image/x-icon"},
    Signature{"BM"sv, full, "image/bmp"},
    Signature{"GIF87a"sv, full, "image/gif"},
    Signature{"GIF89a"sv, full, "image/gif"},
    Signature{"RIFF\x00\x00\x00\x00WEBPVP"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF"sv, "image/webp"},
    Signature{"\x89PNG\r\n\x1A\n"sv, full, "image/png"},
    Signature{"\xFF\xD8\xFF"sv, full, "image/jpeg"},
    // Audio and video.
    Signature{"\x1A\x45\xDF\xA3"sv, full, "video/webm"},
    Signature{".snd"sv, full, "audio/basic"},
    Signature{"FORM\x00\x00\x00\x00"
              "AIFF"sv,
              "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, "audio/aiff"},
    Signature{"ID3"sv, full, "audio/mpeg"},
    Signature{"OggS\x00"sv, full, "application/ogg"},
    Signature{"MThd\x00\x00\x00\x06"sv, full, "audio/midi"},
    Signature{"RIFF\x00\x00\x00\x00"
              "AVI "sv,
              "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, "video/avi"},
    Signature{"RIFF\x00\x00\x00\x00WAVE"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, "audio/wave"},
    // Fonts.
    Signature{"\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
              "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00LP"sv,
              "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
              "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xFF\xFF"sv,
              "application/vnd.ms-fontobject"},
    Signature{"\x00\x01\x00\x00"sv, full, "font/ttf"},
    Signature{"OTTO"sv, full, "font/otf"},
    Signature{"ttcf"sv, full, "font/collection"},
    Signature{"wOFF"sv, full, "font/woff"},
    Signature{"wOF2"sv, full, "font/woff2"},
    // Archives.
    Signature{"\x1F\x8B\x08"sv, full, "application/x-gzip"},
    Signature{"PK\x03\x04"sv, full, "application/zip"},
    Signature{"Rar \x1A\x07\x00"sv, full, "application/x-rar-compressed"},
    Signature{"Rar!\x1A\x07"sv, full, "application/x-rar-compressed"},
    // Executables and scripts.
    Signature{"\x7F"
              "ELF"sv,
              full, "application/x-executable"},
    Signature{"MZ"sv, full, "application/x-msdownload"},
    Signature{"#!"sv, full, "text/x-shellscript"},
};

bool is_ws(std::uint8_t b) { return b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20; }

std::uint8_t to_upper(std::uint8_t b) { return (b >= 'a' && b <= 'z') ? static_cast<std::uint8_t>(b - 0x20) : b; }

bool matches(const Signature& sig, std::span<const std::uint8_t> bytes) {
  std::size_t start = 0;
  if (sig.skip_ws) {
    while (start < bytes.size() && is_ws(bytes[start])) ++start;
  }
  if (bytes.size() - start < sig.pattern.size()) return false;
  for (std::size_t i = 0; i < sig.pattern.size(); ++i) {
    std::uint8_t b = bytes[start + i];
    const auto p = static_cast<std::uint8_t>(sig.pattern[i]);
    if (!sig.mask.empty()) b &= static_cast<std::uint8_t>(sig.mask[i]);
    if (sig.ascii_case_insensitive) b = to_upper(b);
    if (b != p) return false;
  }
  if (sig.terminated) {
    const std::size_t after = start + sig.pattern.size();
    if (after >= bytes.size()) return false;
    if (bytes[after] != 0x20 && bytes[after] != 0x3E) return false;
  }
  return true;
}

// The standard's MP4 rule: a box of the declared size that starts with "ftyp" and lists an "mp4" brand.
bool is_mp4(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 12) return false;
  const std::size_t box = (std::size_t{bytes[0]} << 24) | (std::size_t{bytes[1]} << 16) |
                          (std::size_t{bytes[2]} << 8) | std::size_t{bytes[3]};
  if (box > bytes.size() || box % 4 != 0 || box < 12) return false;
  if (bytes[4] != 'f' || bytes[5] != 't' || bytes[6] != 'y' || bytes[7] != 'p') return false;
  auto is_mp4_brand = [&](std::size_t at) { return bytes[at] == 'm' && bytes[at + 1] == 'p' && bytes[at + 2] == '4'; };
  if (is_mp4_brand(8)) return true;
  for (std::size_t at = 16; at + 3 <= box; at += 4) {
    if (is_mp4_brand(at)) return true;
  }
  return false;
}

}  // namespace

std::string_view sniff_content_type(std::span<const std::uint8_t> bytes) {
  for (const auto& sig : signatures) {
    if (matches(sig, bytes)) return sig.type;
  }
  if (is_mp4(bytes)) return "video/mp4";
  return {};
}

}  // namespace velmora::pages
