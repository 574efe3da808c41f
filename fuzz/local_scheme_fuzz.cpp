// Feeds arbitrary request addresses and window origins to the local page scheme. The input is the
// address, a newline, then the origin. Whatever the address, a response must carry one of the store's
// entries (as stored, or HTML after its lossy UTF-8 pass) and exactly the origin it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"
#include "pages/local_scheme.hpp"
#include "pages/page_store.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every body a response may carry: each entry as stored and its lossy UTF-8 form.
const std::set<Bytes>& servable_bodies() {
  static const std::set<Bytes> bodies = [] {
    std::set<Bytes> all;
    const auto& store = velmora::pages::PageStore::embedded();
    for (const auto key : store.keys()) {
      const auto bytes = store.get(key);
      if (!bytes) std::abort();
      all.insert(*bytes);
      const std::string lossy =
          velmora::utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
      all.insert(Bytes(lossy.begin(), lossy.end()));
    }
    return all;
  }();
  return bodies;
}

void require(bool condition) {
  if (!condition) std::abort();
}

// A key starts with "/", has no empty segment and ends without "/" unless it is "/" itself.
void check_asset_key(std::string_view path) {
  const std::string key = velmora::pages::asset_key(path);
  require(!key.empty() && key.front() == '/');
  require(key == "/" || key.back() != '/');
  require(key.find("//") == std::string::npos);
  require(key.find('\\') == std::string::npos);
  require(key.find("/./") == std::string::npos && !key.ends_with("/."));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto newline = input.find('\n');
  const std::string_view address = input.substr(0, newline);
  const std::string_view origin = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

  check_asset_key(address);
  const auto response = velmora::pages::resolve_local_request(velmora::pages::PageStore::embedded(), address, origin);
  if (!response) return 0;
  require(response->status == 200);
  require(response->headers.size() == 1);
  require(response->headers[0].first == "Access-Control-Allow-Origin");
  require(response->headers[0].second == origin);
  require(!response->content_type.empty());
  require(servable_bodies().contains(response->body));
  return 0;
}
