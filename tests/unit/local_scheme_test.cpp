#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pages/local_scheme.hpp"
#include "pages/page_store.hpp"
#include "platform/log.hpp"
#include "tests/support/page_sources.hpp"

namespace velmora {
namespace {

using namespace std::string_literals;
using ::testing::ElementsAre;
using ::testing::Pair;
using testing::bytes_of;
using testing::page_source;

constexpr const char* splash_origin = "appshell://localhost";
constexpr const char* html = "text/html";
constexpr const char* svg = "image/svg+xml";

// The one line written when the exact path misses, with the path as the log carries it.
std::string miss_line(const std::string& path) {
  return "Asset `" + path + "` not found; fallback to " + path + ".html\n";
}

struct RequestCase {
  std::string address;
  const char* source;        // file under the page sources whose bytes are served; nullptr: the request fails
  const char* content_type;  // for hits
  std::string stderr_text;   // empty: the exact path hit
};

std::vector<RequestCase> request_cases() {
  const std::string long_path(100000, 'a');
  return {
      // The bare local origin, with or without its slash, is "index.html", which the store lacks.
      {"appshell://localhost/", nullptr, "", miss_line("index.html")},
      {"appshell://localhost", nullptr, "", miss_line("index.html")},
      // A folder falls back to its index page; its type comes from sniffing, as the path has no extension.
      {"appshell://localhost/assets/", "assets/index.html", html, miss_line("assets")},
      {"appshell://localhost/assets", "assets/index.html", html, miss_line("assets")},
      {"appshell://localhost/splashscreen", "splashscreen.html", html, miss_line("splashscreen")},
      {"appshell://localhost/assets/index", "assets/index.html", html, miss_line("assets/index")},
      {"appshell://localhost/splashscreen.html", "splashscreen.html", html, ""},
      {"appshell://localhost/splashscreen.html/", "splashscreen.html", html, ""},
      {"appshell://localhost//splashscreen.html", "splashscreen.html", html, ""},
      {"appshell://localhost/./assets/./logo.svg", "assets/logo.svg", svg, ""},
      // Query and fragment are cut at the first of either.
      {"appshell://localhost/assets/logo.svg?v=2#x", "assets/logo.svg", svg, ""},
      {"appshell://localhost/assets/logo.svg#x?v=2", "assets/logo.svg", svg, ""},
      {"appshell://localhost/splashscreen?x=/y#z", "splashscreen.html", html, miss_line("splashscreen")},
      // Escaped separators are separators once decoded, a backslash included.
      {"appshell://localhost/assets%2Flogo.svg", "assets/logo.svg", svg, ""},
      {"appshell://localhost/assets%5Clogo.svg", "assets/logo.svg", svg, ""},
      {"appshell://localhost/assets%5clogo.svg", "assets/logo.svg", svg, ""},
      {"appshell://localhost/%73plashscreen.html", "splashscreen.html", html, ""},
      // Every entry by its own path.
      {"appshell://localhost/assets/index.html", "assets/index.html", html, ""},
      {"appshell://localhost/assets/vue.svg", "assets/vue.svg", svg, ""},
      {"appshell://localhost/main.js", "main.js", "text/javascript", ""},
      {"appshell://localhost/styles.css", "styles.css", "text/css", ""},
      {"appshell://localhost/App.vue", "App.vue", html, ""},
      {"appshell://localhost/components/Greet.vue", "components/Greet.vue", html, ""},
      {"appshell://localhost/components\\Greet.vue", "components/Greet.vue", html, ""},
      // Keys are case-sensitive.
      {"appshell://localhost/Splashscreen.html", nullptr, "", miss_line("Splashscreen.html")},
      {"appshell://localhost/MAIN.JS", nullptr, "", miss_line("MAIN.JS")},
      // A decoded byte sequence that is not UTF-8 becomes U+FFFD and can match no key.
      {"appshell://localhost/splash%FFscreen.html", nullptr, "", miss_line("splash\xEF\xBF\xBDscreen.html")},
      {"appshell://localhost/main.js%C3", nullptr, "", miss_line("main.js\xEF\xBF\xBD")},
      // The first character of the decoded path is dropped whole, so the path stays valid UTF-8.
      {"appshell://localhost%C3%A9main.js", "main.js", "text/javascript", ""},
      // Parent segments are kept in the key, so they reach nothing outside the store.
      {"appshell://localhost/assets/../splashscreen.html", nullptr, "", miss_line("assets/../splashscreen.html")},
      {"appshell://localhost/assets/%2E%2E/main.js", nullptr, "", miss_line("assets/../main.js")},
      {"appshell://localhost/../main.js", nullptr, "", miss_line("../main.js")},
      // An escaped NUL stays part of the path; the line shows it escaped.
      {"appshell://localhost/main.js%00", nullptr, "", miss_line("main.js\\x00")},
      {"appshell://localhost/splashscreen%00.html", nullptr, "", miss_line("splashscreen\\x00.html")},
      // Terminal controls in the path reach the log escaped, never as they are.
      {"appshell://localhost/%1B]0;owned%07%1B[2J%0D%0Aforged%C2%9B%5C", nullptr, "",
       miss_line("\\x1b]0;owned\\x07\\x1b[2J\\r\\nforged\\u009b\\\\")},
      // A long path is cut in the line, and marked.
      {"appshell://localhost/" + long_path, nullptr, "", miss_line(std::string(160, 'a') + "\u2026")},
      // Only the canonical local prefix is served; anything else is the empty path.
      {"https://appshell.localhost/splashscreen.html", nullptr, "", miss_line("index.html")},
      {"APPSHELL://localhost/splashscreen.html", nullptr, "", miss_line("index.html")},
      {"", nullptr, "", miss_line("index.html")},
  };
}

// A failed assertion ends only the case at hand.
void check_request(const RequestCase& c) {
  SCOPED_TRACE(c.address.size() > 200 ? c.address.substr(0, 200) + "..." : c.address);
  platform::log_limiter().reset();
  ::testing::internal::CaptureStderr();
  const auto response = pages::resolve_local_request(pages::PageStore::embedded(), c.address, splash_origin);
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(written, c.stderr_text);
  if (c.source == nullptr) {
    EXPECT_FALSE(response.has_value());
    return;
  }
  ASSERT_TRUE(response.has_value());
  const auto source = page_source(c.source);
  ASSERT_FALSE(source.empty()) << c.source;
  EXPECT_EQ(response->body, source);
  EXPECT_EQ(response->content_type, c.content_type);
  EXPECT_EQ(response->status, 200);
  EXPECT_THAT(response->headers, ElementsAre(Pair("Access-Control-Allow-Origin", splash_origin)));
}

TEST(LocalScheme, ResolvesEachAddressToAnEntryOrAFailure) {
  for (const auto& c : request_cases()) check_request(c);
}

TEST(LocalScheme, AllowsExactlyTheRequestingWindowsOrigin) {
  const char* const origins[] = {"appshell://localhost", "https://www.velmora.com", "http://127.0.0.1:8080", ""};
  for (const char* origin : origins) {
    const auto response =
        pages::resolve_local_request(pages::PageStore::embedded(), "appshell://localhost/assets/logo.svg", origin);
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 200);
    EXPECT_THAT(response->headers, ElementsAre(Pair("Access-Control-Allow-Origin", origin)));
  }
}

struct KeyCase {
  const char* path;
  const char* key;
};

TEST(LocalScheme, AssetKeyJoinsTheNonEmptyNonDotSegments) {
  const KeyCase cases[] = {
      {"", "/"},
      {"/", "/"},
      {".", "/"},
      {"./", "/"},
      {"\\", "/"},
      {"index.html", "/index.html"},
      {"/index.html", "/index.html"},
      {"assets/logo.svg", "/assets/logo.svg"},
      {"assets\\logo.svg", "/assets/logo.svg"},
      {"assets//logo.svg", "/assets/logo.svg"},
      {"./assets/./logo.svg/", "/assets/logo.svg"},
      {"assets\\.\\/logo.svg", "/assets/logo.svg"},
      {"assets/../logo.svg", "/assets/../logo.svg"},
      {"..", "/.."},
      {"...", "/..."},
      {".hidden", "/.hidden"},
      {"a b/c", "/a b/c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pages::asset_key(c.path), c.key) << '"' << c.path << '"';
  }
}

struct TypeCase {
  std::string bytes;
  const char* path;
  const char* type;
};

TEST(LocalScheme, MimeTypeSniffsFirstThenReadsTheExtension) {
  const std::string png = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s;
  const TypeCase cases[] = {
      // Text that the sniffer does not recognise: the extension decides, exactly and case-sensitively.
      {"x", "a.js", "text/javascript"},
      {"x", "a.mjs", "text/javascript"},
      {"x", "a.css", "text/css"},
      {"x", "a.less", "text/css"},
      {"x", "a.sass", "text/css"},
      {"x", "a.styl", "text/css"},
      {"x", "a.html", "text/html"},
      {"x", "a.json", "application/json"},
      {"x", "a.jsonld", "application/ld+json"},
      {"x", "a.svg", "image/svg+xml"},
      {"x", "a.ico", "image/vnd.microsoft.icon"},
      {"x", "a.csv", "text/csv"},
      {"x", "a.txt", "text/plain"},
      {"x", "a.rtf", "application/rtf"},
      {"x", "a.mp4", "video/mp4"},
      {"x", "a.bin", "application/octet-stream"},
      {"x", "a.vue", "text/html"},
      {"x", "a.JS", "text/html"},
      {"x", "a.tar.gz", "text/html"},
      {"x", "README", "text/html"},
      {"x", "", "text/html"},
      {"x", "dir.d/file", "text/html"},
      {"", "a.json", "application/json"},
      // A recognised signature wins over the extension.
      {png, "a.js", "image/png"},
      {"<!DOCTYPE html>", "a.css", "text/html"},
      {"<script setup>", "a.vue", "text/html"},
      {"%PDF-1.7", "a.txt", "application/pdf"},
      // A sniffed "text/plain" (a byte order mark) falls back to the extension.
      {"\xEF\xBB\xBF" "body{}", "a.css", "text/css"},
      {"\xFE\xFFx", "a.json", "application/json"},
      // An .svg path is never sniffed.
      {"<!DOCTYPE html>", "a.svg", "image/svg+xml"},
      {png, "a.svg", "image/svg+xml"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pages::mime_type_for(bytes_of(c.bytes), c.path), c.type) << '"' << c.path << '"';
  }
}

}  // namespace
}  // namespace velmora
