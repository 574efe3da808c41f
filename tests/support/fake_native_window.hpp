#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/window/native_window.hpp"

namespace velmora::testing {

// A native window without a window system, for the shared page commands: it answers from the fields
// below and writes every change asked of it in `calls`, as "name" or "name:arguments".
class FakeNativeWindow final : public platform::NativeWindow {
 public:
  platform::WindowSystem window_system() const override { return system; }
  platform::Unit pixel_unit() const override { return unit; }
  double scale() const override { return scale_factor; }
  platform::PhysicalPosition inner_position() const override { return {1, 2}; }
  platform::PhysicalPosition outer_position() const override { return {3, 4}; }
  platform::PhysicalSize inner_size() const override { return {640, 480}; }
  platform::PhysicalSize outer_size() const override { return {650, 510}; }
  bool is_fullscreen() const override { return fullscreen; }
  bool is_minimized() const override { return minimized; }
  bool is_maximized() const override { return maximized; }
  bool is_focused() const override { return focused; }
  bool is_shown() const override { return shown; }
  std::string title() const override { return window_title; }
  std::optional<platform::Monitor> current_monitor() const override { return monitor; }
  std::optional<platform::Monitor> primary_monitor() const override { return monitor; }
  std::vector<platform::Monitor> monitors() const override;
  // Logged as "system_prefers_dark", so that a test sees when the system was asked.
  bool system_prefers_dark() const override;

  void set_title(const std::string& text) override;
  void set_client_size(int width, int height) override;
  void move_to(int x, int y) override;
  platform::Status move_pointer(int x, int y) override;
  void apply_size_bounds() override;
  platform::Status apply_switch(platform::WindowSwitch which, bool on) override;
  void apply_cursor() override;
  void show_cursor(std::optional<platform::CursorIcon> cursor) override;
  void request_attention(std::optional<platform::AttentionKind> kind) override;
  void set_icon(const platform::Icon& icon) override;
  void center() override;
  void maximize() override;
  void unmaximize() override;
  void minimize() override;
  void unminimize() override;
  platform::Status show() override;
  platform::Status hide() override;
  platform::Status set_focus() override;
  platform::Status close() override;
  platform::Status print() override;
  bool begin_system_move() override;
  void begin_system_resize(platform::ResizeEdge edge) override;

  // A window system without limits, unless a test names one.
  platform::WindowSystem system = platform::WindowSystem::Other;
  platform::Unit unit = platform::Unit::Physical;
  double scale_factor = 1;
  bool fullscreen = false;
  bool minimized = false;
  bool maximized = false;
  bool focused = false;
  bool shown = true;
  bool prefers_dark = false;
  // Whether there is a pointer to move the window with.
  bool has_pointer = true;
  std::string window_title;
  std::optional<platform::Monitor> monitor;
  // Every change asked of the window, in order, and every question that reaches the system.
  mutable std::vector<std::string> calls;
};

}  // namespace velmora::testing
