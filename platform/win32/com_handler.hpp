// The completion and event handlers that WebView2 calls back through: one COM object per callback,
// which forwards Invoke to a callable. mingw-w64 has no WRL implements.h (Callback<>), so this is ours.
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <wrl/client.h>

#include <atomic>
#include <functional>
#include <utility>

namespace velmora::platform::win32 {

// Takes over the one reference a new COM object starts with. mingw-w64's ComPtr::Attach adds a reference
// of its own, unlike WRL's, so an object handed to it would never be freed.
template <typename Interface>
Microsoft::WRL::ComPtr<Interface> adopt(Interface* object) {
  Microsoft::WRL::ComPtr<Interface> owner;
  *owner.GetAddressOf() = object;
  return owner;
}

// The IUnknown of a COM object that implements one interface: its reference count, starting at the one
// reference its creator holds, and QueryInterface for that interface. The object deletes itself with
// its last reference, which the engine may release on any thread.
template <typename Interface, typename Object>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (id == __uuidof(Interface) || id == __uuidof(IUnknown)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return references_.fetch_add(1) + 1; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = references_.fetch_sub(1) - 1;
    if (left == 0) delete static_cast<Object*>(this);
    return left;
  }

 protected:
  ~ComObject() = default;

 private:
  std::atomic<ULONG> references_{1};
};

template <typename Interface, typename Signature = decltype(&Interface::Invoke)>
class ComHandler;

// A handler of `Interface`, whose one method beyond IUnknown is Invoke(Args...). The engine holds it
// by reference count and may release it on any thread; the callable runs where the engine calls
// Invoke (the UI thread for WebView2).
template <typename Interface, typename... Args>
class ComHandler<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> final
    : public ComObject<Interface, ComHandler<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)>> {
 public:
  template <typename Callable>
  explicit ComHandler(Callable&& callable) : invoke_(std::forward<Callable>(callable)) {}

  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return invoke_(args...); }

 private:
  friend class ComObject<Interface, ComHandler>;
  ~ComHandler() = default;
  // Whatever the callable captures goes with the handler, when the engine releases it.
  std::function<HRESULT(Args...)> invoke_;
};

// A handler of `Interface` that calls `callable` with Invoke's arguments and returns its HRESULT.
template <typename Interface, typename Callable>
Microsoft::WRL::ComPtr<Interface> make_handler(Callable&& callable) {
  return adopt<Interface>(new ComHandler<Interface>(std::forward<Callable>(callable)));
}

}  // namespace velmora::platform::win32
