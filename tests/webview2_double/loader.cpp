// A test double of WebView2Loader.dll and the runtime behind it, for the backend's tests under Wine,
// where no WebView2 runtime exists. It exports what the backend calls and hands out objects that
// implement the SDK's interfaces. See README.md for what it records and what a test can make happen.

#include "platform/win32/webview2_compat/webview2.hpp"
#include "tests/webview2_double/commands.hpp"
#include "tests/webview2_double/environment.hpp"
#include "tests/webview2_double/record.hpp"
#include "tests/webview2_double/world.hpp"

namespace velmora::webview2_double {

namespace {
// Set, the double plays a machine whose loader is present but whose runtime is not installed.
constexpr const wchar_t* no_runtime_variable = L"VELMORA_WEBVIEW2_DOUBLE_NO_RUNTIME";
const HRESULT runtime_missing = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

bool& network_state() {
  static bool down = false;
  return down;
}

bool runtime_installed() { return environment_value(no_runtime_variable).empty(); }
}  // namespace

Dispatcher& dispatcher() {
  static auto* instance = new Dispatcher(&run_new_commands);
  return *instance;
}

bool network_down() { return network_state(); }
void set_network_down(bool down) { network_state() = down; }

}  // namespace velmora::webview2_double

using namespace velmora::webview2_double;

extern "C" HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR browser_folder,
                                                                              LPWSTR* version) {
  if (version == nullptr) return E_POINTER;
  record({{"event", "version_asked"}, {"browser_folder", narrow(browser_folder)}});
  *version = nullptr;
  if (!runtime_installed()) return runtime_missing;
  *version = co_task_copy(runtime_version);
  return S_OK;
}

extern "C" HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  if (handler == nullptr) return E_POINTER;
  if (!runtime_installed()) return runtime_missing;
  nlohmann::json line{{"event", "environment"},
                      {"browser_folder", narrow(browser_folder)},
                      {"user_data_folder", narrow(user_data_folder)},
                      {"has_options", options != nullptr}};
  if (options != nullptr) {
    // Read as the runtime reads them, and freed as its caller must.
    LPWSTR text = nullptr;
    if (SUCCEEDED(options->get_AdditionalBrowserArguments(&text))) line["browser_arguments"] = narrow(text);
    CoTaskMemFree(text);
    text = nullptr;
    if (SUCCEEDED(options->get_Language(&text))) line["language"] = narrow(text);
    CoTaskMemFree(text);
  }
  record(line);
  // Commands written before the program started (the network already down) hold from the first navigation.
  run_new_commands();
  auto environment = make_object<Environment>();
  dispatcher().post([handler = ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(handler), environment] { handler->Invoke(S_OK, environment.Get()); });
  return S_OK;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) write_verdict();
  return TRUE;
}
