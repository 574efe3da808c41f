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

// Why the browser cannot keep its data in `folder`, as a failure code; S_OK when it can. WebView2.idl
// 8449-8450: creation fails where the process may not make the user data folder. The documentation
// names no code and no step: the double fails the environment itself, later, in its completion, with
// the system's code for what went wrong.
HRESULT data_folder_refusal(const std::wstring& folder) {
  if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return HRESULT_FROM_WIN32(GetLastError());
  }
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return HRESULT_FROM_WIN32(GetLastError());
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return HRESULT_FROM_WIN32(ERROR_DIRECTORY);
  const std::wstring probe = folder + L"\\.double-write-check";
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  CloseHandle(file);
  return S_OK;
}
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
  const std::wstring data_folder = user_data_folder ? user_data_folder : L"";
  if (const HRESULT refusal = data_folder.empty() ? S_OK : data_folder_refusal(data_folder); FAILED(refusal)) {
    record({{"event", "environment_failed"}, {"code", static_cast<long>(refusal)}});
    dispatcher().post([handler = ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(handler),
                       refusal] { handler->Invoke(refusal, nullptr); });
    return S_OK;
  }
  auto environment = make_object<Environment>();
  dispatcher().post([handler = ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(handler), environment] { handler->Invoke(S_OK, environment.Get()); });
  return S_OK;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) write_verdict();
  return TRUE;
}
