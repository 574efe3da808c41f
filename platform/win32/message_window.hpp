#pragma once

#include "platform/win32/win32_headers.hpp"

namespace velmora::platform::win32 {

// The base of every object that owns a window and handles its messages. The class's one window
// procedure finds the object from the window (it is handed over at creation and kept in the window's
// user data) and calls on_message; the procedure keeps no state of its own. Main thread.
class MessageWindow {
 public:
  MessageWindow() = default;
  // Destroys the window if it is still there, without telling this half-destroyed object.
  virtual ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  // Null before creation and after the window's last message.
  HWND hwnd() const { return hwnd_; }

 protected:
  // Registers the class once per process and creates the window for this object. `parent` may be
  // HWND_MESSAGE for a window that only receives messages. False when the system refuses.
  bool create_window(const wchar_t* class_name, DWORD style, DWORD ex_style, const wchar_t* title, int x, int y,
                     int width, int height, HWND parent, HBRUSH background = nullptr);
  // Every message of the window; the default is the system's own handling.
  virtual LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);
  // After the window's last message: the handle is no longer valid.
  virtual void on_window_gone() {}
  LRESULT default_handling(UINT message, WPARAM wparam, LPARAM lparam);
  // Destroys the window now (its last messages reach this object before the call returns).
  void destroy_window();

 private:
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  // The object owns the window: it is destroyed with the object at the latest.
  HWND hwnd_ = nullptr;
};

}  // namespace velmora::platform::win32
