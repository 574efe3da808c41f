#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace velmora::pages {

// Recognises a format by its leading bytes, after the signature tables of the WHATWG MIME Sniffing
// standard (images, audio and video, fonts, archives, PDF and PostScript, markup), plus executables
// and shell scripts. Returns an empty view when nothing is recognised.
std::string_view sniff_content_type(std::span<const std::uint8_t> bytes);

}  // namespace velmora::pages
