#include "tests/webview2_double/settings.hpp"

#include "tests/webview2_double/record.hpp"

namespace velmora::webview2_double {

HRESULT Settings::get(const char* name, BOOL* value_out) const {
  if (value_out == nullptr) return E_POINTER;
  *value_out = value(name) ? TRUE : FALSE;
  return S_OK;
}

HRESULT Settings::put(const char* name, BOOL value) {
  values_[name] = value != FALSE;
  record({{"event", "setting"}, {"view", view_}, {"name", name}, {"value", value != FALSE}});
  return S_OK;
}

bool Settings::value(const std::string& name) const {
  const auto found = values_.find(name);
  return found == values_.end() || found->second;
}

}  // namespace velmora::webview2_double
