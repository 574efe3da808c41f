#pragma once

#include <map>
#include <string>

#include "tests/webview2_double/com_object.hpp"

namespace velmora::webview2_double {

// A web view's settings: every put is recorded, every get answers the runtime's default or the value
// put last.
class Settings final : public ComObject<ICoreWebView2Settings> {
 public:
  explicit Settings(int view) : ComObject("settings of view " + std::to_string(view)), view_(view) {}

#define VELMORA_DOUBLE_SETTING(Name)                                                       \
  HRESULT STDMETHODCALLTYPE get_##Name(BOOL* value) override { return get(#Name, value); } \
  HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override { return put(#Name, value); }
  VELMORA_DOUBLE_SETTING(IsScriptEnabled)
  VELMORA_DOUBLE_SETTING(IsWebMessageEnabled)
  VELMORA_DOUBLE_SETTING(AreDefaultScriptDialogsEnabled)
  VELMORA_DOUBLE_SETTING(IsStatusBarEnabled)
  VELMORA_DOUBLE_SETTING(AreDevToolsEnabled)
  VELMORA_DOUBLE_SETTING(AreDefaultContextMenusEnabled)
  VELMORA_DOUBLE_SETTING(AreHostObjectsAllowed)
  VELMORA_DOUBLE_SETTING(IsZoomControlEnabled)
  VELMORA_DOUBLE_SETTING(IsBuiltInErrorPageEnabled)
#undef VELMORA_DOUBLE_SETTING

  // Whether the runtime would show its own error page for a failed navigation.
  bool built_in_error_page() const { return value("IsBuiltInErrorPageEnabled"); }

 private:
  HRESULT get(const char* name, BOOL* value_out) const;
  HRESULT put(const char* name, BOOL value);
  // Every setting is on until put off, as in the runtime.
  bool value(const std::string& name) const;

  int view_;
  std::map<std::string, bool> values_;
};

}  // namespace velmora::webview2_double
