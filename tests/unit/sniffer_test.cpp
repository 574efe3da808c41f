/*
 * Checks the content type that sniff_content_type reads from the leading bytes of a file. One
 * table gives a recognisable start for each format, a second gives starts that are cut short,
 * altered or misplaced and must yield an empty type, and a third sniffs the page sources
 * themselves. All three share SniffCase and compare type strings exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pages/content_sniffer.hpp"
#include "tests/support/page_sources.hpp"

namespace velmora {
namespace {

using namespace std::string_literals;
using testing::bytes_of;
using testing::page_source;

// In the table of page sources, name is also the path that is read and bytes stays unused.
struct SniffCase {
  const char* name;
  // Binary rows with a NUL inside need the s suffix: a plain literal would end at its first NUL
  // and lose the rest of the signature.
  std::string bytes;
  std::string_view type;  // empty when nothing is recognised
};

// An ISO base media file: a box of `size` bytes, "ftyp", then the major brand and its version.
std::string ftyp_box(char size, const std::string& brands) { return "\0\0\0"s + size + "ftyp" + brands; }

TEST(ContentSniffer, RecognisesFormatsByTheirLeadingBytes) {
  // Some formats are told apart well past the first bytes. WebP and wave both start with RIFF and
  // differ from offset 8; embedded OpenType has its "LP" at offset 34, after 34 filler bytes. In
  // the compatible brand row the box size 0x18 is 24: 8 bytes of size and "ftyp", then 16 of
  // brands. Its major brand is isom, and mp41 in the last four bytes makes it video/mp4. A byte
  // order mark wins over the <html> after it.
  const SniffCase cases[] = {
      {"png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "image/png"},
      {"jpeg", "\xFF\xD8\xFF\xE0\0\x10JFIF"s, "image/jpeg"},
      {"gif87a", "GIF87a\x01\0"s, "image/gif"},
      {"gif89a", "GIF89a\x01\0"s, "image/gif"},
      {"webp", "RIFF\x24\0\0\0WEBPVP8 "s, "image/webp"},
      {"bmp", "BM\x36\0\0\0"s, "image/bmp"},
      {"ico", "\0\0\x01\0\x01\0"s, "image/x-icon"},
      {"pdf", "%PDF-1.7\n", "application/pdf"},
      {"postscript", "%!PS-Adobe-3.0\n", "application/postscript"},
      {"zip", "PK\x03\x04\x14\0"s, "application/zip"},
      {"gzip", "\x1F\x8B\x08\0"s, "application/x-gzip"},
      {"rar", "Rar!\x1A\x07\x01\0"s, "application/x-rar-compressed"},
      {"woff", "wOFF\0\x01\0\0"s, "font/woff"},
      {"woff2", "wOF2\0\x01\0\0"s, "font/woff2"},
      {"truetype", "\0\x01\0\0\0\x0A"s, "font/ttf"},
      {"opentype", "OTTO\0\x0A"s, "font/otf"},
      {"embedded opentype", std::string(34, '\x01') + "LP", "application/vnd.ms-fontobject"},
      {"elf", "\x7F" "ELF\x02\x01\x01"s, "application/x-executable"},
      {"windows executable", "MZ\x90\0"s, "application/x-msdownload"},
      {"shell script", "#!/bin/sh\necho\n", "text/x-shellscript"},
      {"ogg", "OggS\0\x02"s, "application/ogg"},
      {"mp3 with id3", "ID3\x04\0"s, "audio/mpeg"},
      {"wave", "RIFF\x24\0\0\0WAVEfmt "s, "audio/wave"},
      {"webm", "\x1A\x45\xDF\xA3\x9F"s, "video/webm"},
      {"mp4 major brand", ftyp_box('\x18', "mp42\0\0\0\0isomavc1"s), "video/mp4"},
      {"mp4 compatible brand", ftyp_box('\x18', "isom\0\0\x02\0iso2mp41"s), "video/mp4"},
      // Markup: leading whitespace is skipped, tags are matched regardless of case and must end.
      {"html doctype", "<!DOCTYPE html>\n<html>", "text/html"},
      {"html after whitespace", " \t\r\n\x0C<html lang=\"en\">", "text/html"},
      {"html in mixed case", "<HtMl>", "text/html"},
      {"doctype in mixed case", "<!doctype HTML>", "text/html"},
      {"script tag", "<script setup>", "text/html"},
      {"comment", "<!-- x -->", "text/html"},
      {"paragraph", "<p>text</p>", "text/html"},
      {"xml declaration", "<?xml version=\"1.0\"?><svg/>", "text/xml"},
      {"xml after whitespace", "\n  <?xml version=\"1.0\"?>", "text/xml"},
      // Byte order marks say "text" and nothing more.
      {"utf-8 bom", "\xEF\xBB\xBF<html>", "text/plain"},
      {"utf-16be bom", "\xFE\xFF\0<"s, "text/plain"},
      {"utf-16le bom", "\xFF\xFE<\0"s, "text/plain"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pages::sniff_content_type(bytes_of(c.bytes)), c.type) << c.name;
  }
}

TEST(ContentSniffer, RecognisesNothingInNearMisses) {
  // A tag counts only when a space or '>' follows, so a newline or the end of the bytes is not
  // enough. Leading whitespace is skipped for markup but not for PDF. The ftyp rows each break one
  // rule: size 0x40 claims 64 bytes where 16 are present; size 0x10 fits its 16 bytes but names no
  // mp4 brand; size 0x0E is 14, not a multiple of four, and is refused although its brand is mp42.
  const SniffCase cases[] = {
      {"empty", "", ""},
      {"tag without its end", "<HTMLX>", ""},
      {"tag at the end of the bytes", "<html", ""},
      {"tag followed by a newline", "<html\n", ""},
      {"doctype without its end", "<!DOCTYPE HTMLX", ""},
      {"xml declaration in upper case", "<?XML version=\"1.0\"?>", ""},
      {"truncated png", "\x89PNG\r\n\x1A", ""},
      {"png with a changed byte", "\x89PNG\r\n\x1B\n", ""},
      {"truncated gif", "GIF89", ""},
      {"riff of another kind", "RIFF\x24\0\0\0WEBQVP8 "s, ""},
      {"truncated pdf", "%PDF", ""},
      {"whitespace before pdf", " %PDF-1.7", ""},
      {"gzip without deflate", "\x1F\x8B\x09"s, ""},
      {"ftyp box larger than the bytes", ftyp_box('\x40', "mp42\0\0\0\0"s), ""},
      {"ftyp box without an mp4 brand", ftyp_box('\x10', "isom\0\0\0\0"s), ""},
      {"ftyp box of an odd size", ftyp_box('\x0E', "mp42\0\0"s), ""},
      {"javascript", "import { createApp } from \"vue\";", ""},
      {"css", ":root { color: #0f0f0f; }", ""},
      {"svg without declaration", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", ""},
      {"plain text", "hello", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pages::sniff_content_type(bytes_of(c.bytes)), c.type) << c.name;
  }
}

// The .vue files sniff as HTML because of the tags they open with, while scripts and style sheets
// have no signature, so an empty type is the right answer for them.
TEST(ContentSniffer, GivesTheStoresFilesTheTypesTheySniffTo) {
  const SniffCase cases[] = {
      {"splashscreen.html", "", "text/html"},
      {"assets/index.html", "", "text/html"},
      {"App.vue", "", "text/html"},
      {"components/Greet.vue", "", "text/html"},
      {"main.js", "", ""},
      {"styles.css", "", ""},
  };
  for (const auto& c : cases) {
    const auto bytes = page_source(c.name);
    // Without this, an unreadable main.js or styles.css would still pass, because empty bytes also
    // sniff to an empty type.
    ASSERT_FALSE(bytes.empty()) << c.name;
    EXPECT_EQ(pages::sniff_content_type(bytes), c.type) << c.name;
  }
}

}  // namespace
}  // namespace velmora
