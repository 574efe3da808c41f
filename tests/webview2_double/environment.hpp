#pragma once

#include <nlohmann/json.hpp>

#include "tests/webview2_double/com_object.hpp"

namespace velmora::webview2_double {

// The environment CreateCoreWebView2EnvironmentWithOptions hands out: makes a controller with its web
// view per call, numbered in the order asked, and the responses the backend answers requests with.
class Environment final : public ComObject<ICoreWebView2Environment> {
 public:
  // `background`: the colour each of its web views shows until the program sets one.
  explicit Environment(COREWEBVIEW2_COLOR background) : ComObject("environment"), background_(background) {}
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override;
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler*,
                                                           EventRegistrationToken*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override { return E_NOTIMPL; }

  // Its browser process has exited: it makes no more controllers, and those still being made fail.
  void browser_exited() { browser_gone_ = true; }
  // While held, the controllers asked for are not handed over: a slow first start, during which the
  // test closes windows. Released, each is handed over from the message loop. UI thread.
  static void hold_creations(bool held);
  bool browser_gone() const { return browser_gone_; }

  // The default background of the web views of an environment made now: WebView2.idl 7354-7356, white,
  // unless WEBVIEW2_DEFAULT_BACKGROUND_COLOR is set in the program's environment (7371-7384): a hex
  // ARGB value, "0x" allowed before it, fewer than 8 digits read with 00 before them, so alpha 0. The
  // documentation says the runtime reads it but not when: the double reads it only as the environment
  // is made, so that a value set later changes nothing. A value that is not hex is not documented and
  // is ignored. Its text, or null, goes to `line`.
  static COREWEBVIEW2_COLOR initial_background(nlohmann::json& line);

 private:
  // Views are numbered across every environment of the process, so that a test tells a window's new
  // view from its dead one.
  static int last_view_;
  bool browser_gone_ = false;
  COREWEBVIEW2_COLOR background_;
};

}  // namespace velmora::webview2_double
