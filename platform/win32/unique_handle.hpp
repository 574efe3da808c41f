#pragma once

#include <memory>
#include <type_traits>

#include "platform/win32/win32_headers.hpp"

namespace velmora::platform::win32 {

// One owner for a Win32 handle: the function that releases it runs when the owner goes, and never
// twice. Null (and INVALID_HANDLE_VALUE for kernel handles) holds nothing.
template <typename Handle, auto Release>
struct HandleReleaser {
  void operator()(Handle handle) const {
    if (handle != nullptr) Release(handle);
  }
};

template <typename Handle, auto Release>
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<Handle>, HandleReleaser<Handle, Release>>;

inline void close_kernel_handle(HANDLE handle) {
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}
inline void destroy_window(HWND window) { DestroyWindow(window); }
inline void destroy_icon(HICON icon) { DestroyIcon(icon); }
inline void destroy_menu(HMENU menu) { DestroyMenu(menu); }
inline void delete_gdi_object(HGDIOBJ object) { DeleteObject(object); }

using UniqueKernelHandle = UniqueHandle<HANDLE, &close_kernel_handle>;
using UniqueWindow = UniqueHandle<HWND, &destroy_window>;
using UniqueIcon = UniqueHandle<HICON, &destroy_icon>;
using UniqueMenu = UniqueHandle<HMENU, &destroy_menu>;
using UniqueBitmap = UniqueHandle<HBITMAP, &delete_gdi_object>;
using UniqueBrush = UniqueHandle<HBRUSH, &delete_gdi_object>;
using UniqueRegion = UniqueHandle<HRGN, &delete_gdi_object>;

}  // namespace velmora::platform::win32
