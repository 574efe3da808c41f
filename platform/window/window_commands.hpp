#pragma once

#include <string>

#include <tl/expected.hpp>

#include "platform/window/native_window.hpp"
#include "platform/window/window_state.hpp"

namespace velmora::platform {

// The refusal of a command that is not one a window carries out.
inline constexpr const char* not_an_operation = "not an operation of the window";

// The page commands of one window, carried out the same way on every backend: the dispatch of a
// WindowCommand, the state the window keeps for it and the conversion of a page's units into the native
// window's pixels. The native window does the calls to the window system. Main thread.
class WindowCommands {
 public:
  WindowCommands(NativeWindow& native, WindowState state) : native_(native), state_(std::move(state)) {}

  // Carries out one command on a live window: a question's answer, or nothing for a change. A command
  // the window system does not let a program make is refused with the reason; the maximize toggles,
  // which the caller composes, are not operations of the window.
  tl::expected<WindowValue, std::string> perform(const WindowCommand& command);
  // Shows the resize cursor for this edge over a live window.
  void show_resize_cursor(ResizeEdge edge);

  const WindowState& state() const { return state_; }
  WindowState& state() { return state_; }

 private:
  tl::expected<WindowValue, std::string> query(WindowQuery question) const;
  Status apply(const WindowCommand& change);
  Status act(WindowAction action);
  Status turn(WindowSwitch which, bool on);
  Status set_size_bound(const SetSizeBound& bound);
  int pixels(double value, Unit unit) const;

  NativeWindow& native_;
  WindowState state_;
};

}  // namespace velmora::platform
