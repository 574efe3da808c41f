#include "platform/win32/webview2_options.hpp"

#include <cstring>

#include "platform/win32/com_handler.hpp"

namespace velmora::platform::win32 {

const wchar_t* const target_compatible_version =
#include "webview2_target_version.inc"
    ;

namespace {

LPWSTR co_task_copy(const std::wstring& text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  return copy;
}

HRESULT get_text(const std::wstring& text, LPWSTR* value) {
  if (value == nullptr) return E_POINTER;
  *value = co_task_copy(text);
  return *value != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT put_text(std::wstring& text, LPCWSTR value) {
  text = value != nullptr ? value : L"";
  return S_OK;
}

class EnvironmentOptions final : public ComObject<ICoreWebView2EnvironmentOptions, EnvironmentOptions> {
 public:
  EnvironmentOptions(std::wstring browser_arguments, std::wstring language)
      : browser_arguments_(std::move(browser_arguments)), language_(std::move(language)) {}

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return get_text(browser_arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    return put_text(browser_arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return get_text(language_, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return put_text(language_, value); }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return get_text(target_version_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    return put_text(target_version_, value);
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (allow == nullptr) return E_POINTER;
    *allow = single_sign_on_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    single_sign_on_ = allow;
    return S_OK;
  }

 private:
  friend class ComObject<ICoreWebView2EnvironmentOptions, EnvironmentOptions>;
  ~EnvironmentOptions() = default;
  std::wstring browser_arguments_;
  std::wstring language_;
  std::wstring target_version_ = target_compatible_version;
  BOOL single_sign_on_ = FALSE;
};

}  // namespace

Microsoft::WRL::ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(std::wstring browser_arguments,
                                                                                 std::wstring language) {
  return adopt<ICoreWebView2EnvironmentOptions>(new EnvironmentOptions(std::move(browser_arguments), std::move(language)));
}

std::wstring user_interface_language() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = L"";
  const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, 0) == 0) return {};
  return name;
}

}  // namespace velmora::platform::win32
