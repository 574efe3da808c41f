#pragma once

#include <atomic>
#include <string>
#include <utility>

#include <wrl/client.h>

#include "platform/win32/com_handler.hpp"
#include "platform/win32/webview2_compat/webview2.hpp"
#include "tests/webview2_double/live_objects.hpp"

namespace velmora::webview2_double {

using Microsoft::WRL::ComPtr;

// What the runtime's objects answer once their web view is closed or their browser process has exited.
inline const HRESULT invalid_state = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

// An object of the double that implements `Primary` and answers QueryInterface for it, for each of
// `Bases` (the interfaces Primary derives from) and for IUnknown. Counted as alive from construction
// to the Release that drops its last reference.
template <typename Primary, typename... Bases>
class ComObject : public Primary {
 public:
  explicit ComObject(std::string name) { object_created(this, std::move(name)); }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (id == __uuidof(IUnknown) || id == __uuidof(Primary) || ((id == __uuidof(Bases)) || ...)) {
      *object = static_cast<Primary*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return references_.fetch_add(1) + 1; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = references_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() { object_destroyed(this); }

 private:
  std::atomic<ULONG> references_{1};
};

// A new object of the double, owned by the returned pointer.
template <typename T, typename... Args>
ComPtr<T> make_object(Args&&... args) {
  return platform::win32::adopt<T>(new T(std::forward<Args>(args)...));
}

}  // namespace velmora::webview2_double
