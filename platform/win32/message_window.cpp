#include "platform/win32/message_window.hpp"

namespace velmora::platform::win32 {

MessageWindow::~MessageWindow() {
  if (!hwnd_) return;
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  DestroyWindow(hwnd_);
}

void MessageWindow::destroy_window() {
  if (hwnd_) DestroyWindow(hwnd_);
}

bool MessageWindow::create_window(const wchar_t* class_name, DWORD style, DWORD ex_style, const wchar_t* title,
                                  int x, int y, int width, int height, HWND parent, HBRUSH background) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof(existing);
  if (!GetClassInfoExW(instance, class_name, &existing)) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = &MessageWindow::procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = background;
    window_class.lpszClassName = class_name;
    if (!RegisterClassExW(&window_class)) return false;
  }
  // The handle is kept from WM_NCCREATE on, so that even the first messages reach this object.
  HWND created = CreateWindowExW(ex_style, class_name, title, style, x, y, width, height, parent, nullptr, instance, this);
  return created != nullptr;
}

LRESULT MessageWindow::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
  return default_handling(message, wparam, lparam);
}

LRESULT MessageWindow::default_handling(UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

LRESULT CALLBACK MessageWindow::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MessageWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<MessageWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    // The window is gone after this message: the object forgets the handle rather than destroy it a
    // second time, and hears no more.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    const LRESULT result = DefWindowProcW(hwnd, message, wparam, lparam);
    self->hwnd_ = nullptr;
    self->on_window_gone();
    return result;
  }
  return self->on_message(message, wparam, lparam);
}

}  // namespace velmora::platform::win32
