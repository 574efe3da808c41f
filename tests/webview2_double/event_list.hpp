#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tests/webview2_double/com_object.hpp"

namespace velmora::webview2_double {

// The handlers registered for one event of an object, as add_X and remove_X keep them.
template <typename Handler>
class EventList {
 public:
  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    if (handler == nullptr || token == nullptr) return E_POINTER;
    token->value = ++last_token_;
    handlers_.emplace_back(token->value, handler);
    return S_OK;
  }
  HRESULT remove(EventRegistrationToken token) {
    std::erase_if(handlers_, [&](const auto& entry) { return entry.first == token.value; });
    return S_OK;
  }
  // Calls every handler in the order they were added; a handler removed meanwhile is still called
  // once, as it was listed when the event began.
  template <typename Sender, typename Args>
  void raise(Sender* sender, Args* args) {
    const auto listed = handlers_;
    for (const auto& [token, handler] : listed) handler->Invoke(sender, args);
  }
  bool empty() const { return handlers_.empty(); }
  // Drops every handler, as Close does.
  void clear() { handlers_.clear(); }

 private:
  std::int64_t last_token_ = 0;
  std::vector<std::pair<std::int64_t, ComPtr<Handler>>> handlers_;
};

}  // namespace velmora::webview2_double
