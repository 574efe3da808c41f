// Prints the Application User Model ID a shell link carries, read through the link's property store as
// the taskbar reads it, for the installer's test under Wine:
//   shortcut_app_id LINK    one line: the ID, or nothing when the link has none
// Exits with 0 when read, 1 naming the call that failed on standard error.
#include <cstdio>
#include <string>

#include "platform/win32/win32_headers.hpp"

#include <objbase.h>
#include <shellapi.h>
#include <propkey.h>
#include <shobjidl.h>
#include <wrl/client.h>

namespace {

int failed(const char* call, HRESULT result) {
  std::fprintf(stderr, "shortcut_app_id: %s: 0x%08lx\n", call, static_cast<unsigned long>(result));
  return 1;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments || count != 2) {
    std::fputs("usage: shortcut_app_id LINK\n", stderr);
    return 2;
  }
  const std::wstring link = arguments[1];
  LocalFree(arguments);
  if (const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); FAILED(result)) {
    return failed("CoInitializeEx", result);
  }
  using Microsoft::WRL::ComPtr;
  int status = 0;
  {
    ComPtr<IShellLinkW> shell_link;
    ComPtr<IPersistFile> file;
    ComPtr<IPropertyStore> properties;
    PROPVARIANT value;
    PropVariantInit(&value);
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&shell_link));
    if (FAILED(result)) {
      status = failed("CoCreateInstance(ShellLink)", result);
    } else if (result = shell_link.As(&file); FAILED(result)) {
      status = failed("QueryInterface(IPersistFile)", result);
    } else if (result = file->Load(link.c_str(), STGM_READ); FAILED(result)) {
      status = failed("IPersistFile::Load", result);
    } else if (result = shell_link.As(&properties); FAILED(result)) {
      status = failed("QueryInterface(IPropertyStore)", result);
    } else if (result = properties->GetValue(PKEY_AppUserModel_ID, &value); FAILED(result)) {
      status = failed("IPropertyStore::GetValue", result);
    } else if (value.vt == VT_LPWSTR && value.pwszVal) {
      const int size = WideCharToMultiByte(CP_UTF8, 0, value.pwszVal, -1, nullptr, 0, nullptr, nullptr);
      std::string text(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
      WideCharToMultiByte(CP_UTF8, 0, value.pwszVal, -1, text.data(), size, nullptr, nullptr);
      std::printf("%s\n", text.c_str());
    } else if (value.vt != VT_EMPTY) {
      std::fprintf(stderr, "shortcut_app_id: the ID is of variant type %u, not a string\n", value.vt);
      status = 1;
    } else {
      std::printf("\n");
    }
    PropVariantClear(&value);
  }
  CoUninitialize();
  return status;
}
