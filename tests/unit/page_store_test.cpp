/*
 * Checks the embedded page store against a table of keys and the source files they were built
 * from. The stored key set must equal the table, and each stored page must give back its source
 * byte for byte. The remaining tests show that a caller may overwrite a returned buffer without
 * changing later lookups, and that a key has to match in full.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "pages/page_store.hpp"
#include "tests/support/page_sources.hpp"

namespace velmora {
namespace {

using namespace std::string_literals;
using testing::page_source;
using ::testing::UnorderedElementsAreArray;

// Asset key and the source file it was built from.
struct Entry {
  const char* key;
  const char* source;
};

constexpr Entry entries[] = {
    {"/splashscreen.html", "splashscreen.html"},
    {"/assets/logo.svg", "assets/logo.svg"},
    {"/assets/index.html", "assets/index.html"},
    {"/main.js", "main.js"},
    {"/App.vue", "App.vue"},
    {"/components/Greet.vue", "components/Greet.vue"},
    {"/styles.css", "styles.css"},
    {"/assets/vue.svg", "assets/vue.svg"},
};

TEST(PageStore, HoldsExactlyTheEightEntries) {
  std::vector<std::string> keys;
  for (const auto& e : entries) keys.emplace_back(e.key);
  std::vector<std::string> stored;
  for (const auto key : pages::PageStore::embedded().keys()) stored.emplace_back(key);
  // The comparison ignores order but pairs keys one to one, so a missing, additional or duplicated
  // key fails.
  EXPECT_THAT(stored, UnorderedElementsAreArray(keys));
}

TEST(PageStore, EveryEntryDecompressesToItsSourceFile) {
  for (const auto& e : entries) {
    SCOPED_TRACE(e.key);
    const auto source = page_source(e.source);
    // Stops on an empty source, so that two empty buffers cannot pass as a match.
    ASSERT_FALSE(source.empty());
    const auto bytes = pages::PageStore::embedded().get(e.key);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, source);
  }
}

TEST(PageStore, EachLookupReturnsAFreshBuffer) {
  const auto& store = pages::PageStore::embedded();
  auto first = store.get("/main.js");
  ASSERT_TRUE(first.has_value());
  // Overwrites in place at the same size; if the buffer were shared with the store, the next
  // lookup would return x's.
  first->assign(first->size(), 'x');
  EXPECT_EQ(store.get("/main.js"), page_source("main.js"));
}

TEST(PageStore, MatchesWholeKeysExactly) {
  // The NUL rows are std::string literals and keep their full length: "/main.js\0" has 9
  // characters, and a lookup that stopped at the NUL would wrongly find "/main.js".
  const std::string misses[] = {
      "/index.html",
      "",
      "/",
      "main.js",             // no leading slash
      "/main.j",             // a prefix
      "/main.jsx",           // an extension
      "/main.js/",           // a trailing slash
      "//main.js",           // a doubled slash
      "x/main.js",           // a suffix match
      "/MAIN.JS",            // another case
      "/Main.js",
      "/app.vue",
      "/assets\\logo.svg",   // the store's keys use forward slashes only
      "/main.js\0"s,         // an embedded NUL after a key
      "/main.js\0x"s,
      "/mai\0.js"s,
      "/splashscreen.html.html",
      "/assets/index.html/index.html",
  };
  for (const auto& key : misses) {
    EXPECT_FALSE(pages::PageStore::embedded().get(key).has_value()) << '"' << key << '"';
  }
}

}  // namespace
}  // namespace velmora
