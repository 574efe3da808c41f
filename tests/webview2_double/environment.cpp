#include "tests/webview2_double/environment.hpp"

#include "tests/webview2_double/controller.hpp"
#include "tests/webview2_double/world.hpp"

namespace velmora::webview2_double {

HRESULT Environment::CreateCoreWebView2Controller(HWND parent,
                                                  ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  if (parent == nullptr || handler == nullptr) return E_INVALIDARG;
  const int number = ++last_view_;
  wchar_t title[256] = L"";
  GetWindowTextW(parent, title, 256);
  record({{"event", "controller"}, {"view", number}, {"parent_title", narrow(title)}});
  auto controller = make_object<Controller>(number, make_object<WebView>(number, ComPtr<Environment>(this)));
  controller->put_ParentWindow(parent);
  dispatcher().post([handler = ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(handler), controller] { handler->Invoke(S_OK, controller.Get()); });
  return S_OK;
}

HRESULT Environment::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                               ICoreWebView2WebResourceResponse** response) {
  if (response == nullptr) return E_POINTER;
  auto made = make_object<ResourceResponse>(content, status, reason ? reason : L"", headers ? headers : L"");
  *response = made.Detach();
  return S_OK;
}

HRESULT Environment::get_BrowserVersionString(LPWSTR* version) {
  if (version == nullptr) return E_POINTER;
  *version = co_task_copy(runtime_version);
  return S_OK;
}

}  // namespace velmora::webview2_double
