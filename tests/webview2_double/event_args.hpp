#pragma once

#include <optional>
#include <string>

#include "tests/webview2_double/com_object.hpp"
#include "tests/webview2_double/record.hpp"

// The argument objects of the events the double raises, and the resource request and response they
// carry. Each holds what the test's command gave it and answers the getters the backend calls.
namespace velmora::webview2_double {

class WebMessageArgs final : public ComObject<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  // `text` is the posted string; without it the page posted `json`, a value that is not a string.
  WebMessageArgs(std::wstring source, std::wstring json, std::optional<std::wstring> text)
      : ComObject("web message args"), source_(std::move(source)), json_(std::move(json)), text_(std::move(text)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override { return copy_out(source_, value); }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) override { return copy_out(json_, value); }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override {
    if (value == nullptr) return E_POINTER;
    if (!text_) {
      *value = nullptr;
      return E_INVALIDARG;
    }
    return copy_out(*text_, value);
  }

 private:
  static HRESULT copy_out(const std::wstring& text, LPWSTR* value) {
    if (value == nullptr) return E_POINTER;
    *value = co_task_copy(text);
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  std::wstring source_, json_;
  std::optional<std::wstring> text_;
};

// A key pressed while the web view has the focus, as the runtime hands it to the program before it
// acts on the key itself.
class AcceleratorKeyArgs final : public ComObject<ICoreWebView2AcceleratorKeyPressedEventArgs> {
 public:
  AcceleratorKeyArgs(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key, INT lparam)
      : ComObject("accelerator key args"), kind_(kind), key_(key), lparam_(lparam) {}
  HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* value) override {
    return *value = kind_, S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* value) override { return *value = key_, S_OK; }
  HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* value) override { return *value = lparam_, S_OK; }
  HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* value) override {
    const auto bits = static_cast<UINT32>(lparam_);
    const auto flag = [bits](int bit) -> BOOL { return (bits >> bit) & 1 ? TRUE : FALSE; };
    *value = COREWEBVIEW2_PHYSICAL_KEY_STATUS{bits & 0xFFFF, (bits >> 16) & 0xFF, flag(24), flag(29), flag(30), flag(31)};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) override { return *value = handled_, S_OK; }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override { return handled_ = value, S_OK; }
  bool handled() const { return handled_ != FALSE; }

 private:
  COREWEBVIEW2_KEY_EVENT_KIND kind_;
  UINT key_;
  INT lparam_;
  BOOL handled_ = FALSE;
};

class ContentLoadingArgs final : public ComObject<ICoreWebView2ContentLoadingEventArgs> {
 public:
  ContentLoadingArgs(bool error_page, UINT64 navigation) : ComObject("content loading args"), error_page_(error_page),
                                                          navigation_(navigation) {}
  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* value) override { return *value = error_page_, S_OK; }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override { return *value = navigation_, S_OK; }

 private:
  bool error_page_;
  UINT64 navigation_;
};

class NavigationCompletedArgs final : public ComObject<ICoreWebView2NavigationCompletedEventArgs> {
 public:
  NavigationCompletedArgs(COREWEBVIEW2_WEB_ERROR_STATUS status, UINT64 navigation)
      : ComObject("navigation completed args"), status_(status), navigation_(navigation) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* value) override {
    return *value = status_ == COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* value) override {
    return *value = status_, S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override { return *value = navigation_, S_OK; }

 private:
  COREWEBVIEW2_WEB_ERROR_STATUS status_;
  UINT64 navigation_;
};

// A page asks for a new window: window.open, or a link with a target.
class NewWindowArgs final : public ComObject<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  NewWindowArgs(std::wstring uri, bool user) : ComObject("new window args"), uri_(std::move(uri)), user_(user) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override {
    if (value == nullptr) return E_POINTER;
    *value = co_task_copy(uri_);
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* view) override { return target_ = view, S_OK; }
  HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** view) override {
    if (view == nullptr) return E_POINTER;
    return target_.CopyTo(view);
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override { return handled_ = value, S_OK; }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) override { return *value = handled_, S_OK; }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override { return *value = user_ ? TRUE : FALSE, S_OK; }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures**) override { return E_NOTIMPL; }
  bool handled() const { return handled_ != FALSE; }
  bool has_target() const { return target_ != nullptr; }

 private:
  std::wstring uri_;
  bool user_;
  BOOL handled_ = FALSE;
  ComPtr<ICoreWebView2> target_;
};

class ProcessFailedArgs final : public ComObject<ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : ComObject("process failed args"), kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* value) override {
    return *value = kind_, S_OK;
  }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

class BrowserProcessExitedArgs final : public ComObject<ICoreWebView2BrowserProcessExitedEventArgs> {
 public:
  explicit BrowserProcessExitedArgs(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND kind)
      : ComObject("browser process exited args"), kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_BrowserProcessExitKind(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND* value) override {
    return *value = kind_, S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) override { return *value = 0, S_OK; }

 private:
  COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND kind_;
};

class ResourceRequest final : public ComObject<ICoreWebView2WebResourceRequest> {
 public:
  explicit ResourceRequest(std::wstring uri) : ComObject("web resource request"), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return (*uri = co_task_copy(uri_)) ? S_OK : E_OUTOFMEMORY; }
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) override { return uri_ = uri, S_OK; }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
    return (*method = co_task_copy(L"GET")) ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override { return *content = nullptr, S_OK; }
  HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders**) override { return E_NOTIMPL; }

 private:
  std::wstring uri_;
};

// A response the backend made with the environment's CreateWebResourceResponse.
class ResourceResponse final : public ComObject<ICoreWebView2WebResourceResponse> {
 public:
  ResourceResponse(IStream* content, int status, std::wstring reason, std::wstring headers)
      : ComObject("web resource response"), content_(content), status_(status), reason_(std::move(reason)),
        headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
    return content_.CopyTo(content);
  }
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override { return content_ = content, S_OK; }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override { return *status = status_, S_OK; }
  HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override { return status_ = status, S_OK; }
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override {
    return (*reason = co_task_copy(reason_)) ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override { return reason_ = reason, S_OK; }

  // What the engine would send the page, for the log: the stream read from its start.
  nlohmann::json describe() const;

 private:
  ComPtr<IStream> content_;
  int status_;
  std::wstring reason_, headers_;
};

class ResourceRequestedArgs final : public ComObject<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  ResourceRequestedArgs(std::wstring uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context)
      : ComObject("web resource requested args"), request_(make_object<ResourceRequest>(std::move(uri))),
        context_(context) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    return request_.CopyTo(request);
  }
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override {
    return response_.CopyTo(response);
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    return response_ = response, S_OK;
  }
  // The backend answers at once; a deferred answer is not part of what the double plays.
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override {
    return *context = context_, S_OK;
  }
  // The response the handlers put, if any. Only ResourceResponse objects of the double are accepted.
  ResourceResponse* response() const { return static_cast<ResourceResponse*>(response_.Get()); }

 private:
  ComPtr<ResourceRequest> request_;
  ComPtr<ICoreWebView2WebResourceResponse> response_;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_;
};

}  // namespace velmora::webview2_double
