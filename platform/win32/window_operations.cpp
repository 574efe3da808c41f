// Page commands carried out on the Win32 window.
#include "platform/win32/win32_headers.hpp"

#include <shellscalingapi.h>

#include <cmath>
#include <variant>

#include "base/overloaded.hpp"
#include "base/try.hpp"
#include "platform/portability.hpp"
#include "platform/win32/icon.hpp"
#include "platform/win32/system_error.hpp"
#include "platform/win32/web_window.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_shell.hpp"

namespace velmora::platform::win32 {

namespace {

constexpr const char* not_an_operation = "not an operation of the window";
constexpr const char* protection_refused = "SetWindowDisplayAffinity failed: ";
constexpr const char* pointer_refused = "SetCursorPos failed: ";
constexpr const char* grab_refused = "ClipCursor failed: ";
constexpr double logical_dpi = USER_DEFAULT_SCREEN_DPI;

// System cursors, in the order of CursorIcon. Where Windows has no cursor of the kind, the nearest one.
const wchar_t* const cursor_ids[] = {
    IDC_ARROW, IDC_CROSS, IDC_HAND, IDC_ARROW, IDC_SIZEALL, IDC_IBEAM, IDC_WAIT, IDC_HELP, IDC_APPSTARTING,
    IDC_NO, IDC_ARROW, IDC_CROSS, IDC_IBEAM, IDC_ARROW, IDC_ARROW, IDC_NO, IDC_HAND, IDC_SIZEALL, IDC_SIZEALL,
    IDC_ARROW, IDC_ARROW, IDC_SIZEWE, IDC_SIZENS, IDC_SIZENESW, IDC_SIZENWSE, IDC_SIZENS, IDC_SIZENWSE,
    IDC_SIZENESW, IDC_SIZEWE, IDC_SIZEWE, IDC_SIZENS, IDC_SIZENESW, IDC_SIZENWSE, IDC_SIZEWE, IDC_SIZENS,
};
static_assert(std::size(cursor_ids) == static_cast<std::size_t>(CursorIcon::RowResize) + 1);

PhysicalSize size_of(const RECT& rect) {
  return {static_cast<std::uint32_t>(std::max(0L, rect.right - rect.left)),
          static_cast<std::uint32_t>(std::max(0L, rect.bottom - rect.top))};
}

Monitor monitor_of(HMONITOR handle) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof(info);
  Monitor monitor;
  if (!GetMonitorInfoW(handle, &info)) return monitor;
  monitor.name = to_utf8(info.szDevice);
  monitor.size = size_of(info.rcMonitor);
  monitor.position = {info.rcMonitor.left, info.rcMonitor.top};
  UINT dpi_x = 0;
  UINT dpi_y = 0;
  if (SUCCEEDED(GetDpiForMonitor(handle, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) && dpi_x != 0) {
    monitor.scale_factor = dpi_x / logical_dpi;
  }
  return monitor;
}

BOOL CALLBACK collect_monitor(HMONITOR handle, HDC, LPRECT, LPARAM list) {
  reinterpret_cast<std::vector<Monitor>*>(list)->push_back(monitor_of(handle));
  return TRUE;
}

// Device pixels from a page's size or position value.
int physical(double value, Unit unit, double scale) {
  return static_cast<int>(std::lround(unit == Unit::Logical ? value * scale : value));
}

Status refused(const char* call) { return tl::unexpected(call + system_error_text(GetLastError())); }

}  // namespace

tl::expected<WindowValue, std::string> WebWindow::perform(const WindowCommand& command) {
  if (!alive()) return tl::unexpected(std::string(window_gone));
  if (auto limit = portability_limit(WindowSystem::Win32, command)) return tl::unexpected(std::string(*limit));
  if (const auto* question = std::get_if<WindowQuery>(&command)) return query(*question);
  TRY(apply(command));
  return std::monostate{};
}

tl::expected<WindowValue, std::string> WebWindow::query(WindowQuery question) const {
  switch (question) {
    case WindowQuery::ScaleFactor:
      return scale();
    case WindowQuery::InnerPosition: {
      POINT origin{};
      ClientToScreen(hwnd(), &origin);
      return PhysicalPosition{origin.x, origin.y};
    }
    case WindowQuery::OuterPosition: {
      RECT outer{};
      GetWindowRect(hwnd(), &outer);
      return PhysicalPosition{outer.left, outer.top};
    }
    case WindowQuery::InnerSize: {
      RECT area{};
      GetClientRect(hwnd(), &area);
      return size_of(area);
    }
    case WindowQuery::OuterSize: {
      RECT outer{};
      GetWindowRect(hwnd(), &outer);
      return size_of(outer);
    }
    case WindowQuery::IsFullscreen:
      return fullscreen_;
    case WindowQuery::IsMinimized:
      return IsIconic(hwnd()) != FALSE;
    case WindowQuery::IsMaximized:
      return IsZoomed(hwnd()) != FALSE;
    case WindowQuery::IsFocused:
      return GetForegroundWindow() == hwnd();
    case WindowQuery::IsDecorated:
      return decorated_;
    case WindowQuery::IsResizable:
      return resizable_;
    case WindowQuery::IsMaximizable:
      return maximizable_;
    case WindowQuery::IsMinimizable:
      return minimizable_;
    case WindowQuery::IsClosable:
      return closable_;
    case WindowQuery::IsVisible:
      return IsWindowVisible(hwnd()) != FALSE;
    case WindowQuery::Title: {
      std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(hwnd())) + 1, L'\0');
      title.resize(static_cast<std::size_t>(GetWindowTextW(hwnd(), title.data(), static_cast<int>(title.size()))));
      return to_utf8(title);
    }
    case WindowQuery::CurrentMonitor: {
      HMONITOR monitor = MonitorFromWindow(hwnd(), MONITOR_DEFAULTTONULL);
      return monitor ? std::optional<Monitor>(monitor_of(monitor)) : std::nullopt;
    }
    case WindowQuery::PrimaryMonitor: {
      HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
      return monitor ? std::optional<Monitor>(monitor_of(monitor)) : std::nullopt;
    }
    case WindowQuery::AvailableMonitors: {
      std::vector<Monitor> monitors;
      EnumDisplayMonitors(nullptr, nullptr, &collect_monitor, reinterpret_cast<LPARAM>(&monitors));
      return monitors;
    }
    case WindowQuery::Theme:
      if (record_.theme) return *record_.theme == "Dark" ? Theme::Dark : Theme::Light;
      return Win32Shell::system_prefers_dark() ? Theme::Dark : Theme::Light;
  }
  return tl::unexpected(std::string(not_an_operation));
}

Status WebWindow::apply(const WindowCommand& change) {
  const double factor = scale();
  return std::visit(
      base::Overloaded{
          [](WindowQuery) -> Status { return tl::unexpected(std::string(not_an_operation)); },
          [this](WindowAction action) { return act(action); },
          [this](const SetSwitch& setting) { return turn(setting.which, setting.on); },
          [this](const SetTitle& title) -> Status {
            SetWindowTextW(hwnd(), to_wide(title.text).c_str());
            return {};
          },
          [this, factor](const SetSize& resize) -> Status {
            const auto& size = resize.size;
            size_client(std::max(1, physical(size.width, size.unit, factor)),
                        std::max(1, physical(size.height, size.unit, factor)));
            return {};
          },
          [this, factor](const SetSizeBound& bound) -> Status {
            std::optional<double> width;
            std::optional<double> height;
            if (bound.size) {
              // Kept in logical pixels, so that the bound holds on a monitor of another DPI.
              width = physical(bound.size->width, bound.size->unit, factor) / factor;
              height = physical(bound.size->height, bound.size->unit, factor) / factor;
            }
            (bound.which == SizeBound::Min ? min_width_ : max_width_) = width;
            (bound.which == SizeBound::Min ? min_height_ : max_height_) = height;
            // The window is sized again, which holds it to the new limits.
            RECT area{};
            GetClientRect(hwnd(), &area);
            size_client(area.right, area.bottom);
            return {};
          },
          [this, factor](const SetPosition& move) -> Status {
            const auto& position = move.position;
            const int x = physical(position.x, position.unit, factor);
            const int y = physical(position.y, position.unit, factor);
            if (move.what == Moved::Pointer) {
              POINT point{x, y};
              ClientToScreen(hwnd(), &point);
              if (!SetCursorPos(point.x, point.y)) return refused(pointer_refused);
              return {};
            }
            SetWindowPos(hwnd(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return {};
          },
          [this](const RequestAttention& attention) -> Status {
            FLASHWINFO flash{};
            flash.cbSize = sizeof(flash);
            flash.hwnd = hwnd();
            if (!attention.kind) {
              flash.dwFlags = FLASHW_STOP;
            } else {
              // A critical request flashes the caption and the task bar button until the window
              // comes forward; an informational one only the task bar button.
              flash.dwFlags = (*attention.kind == AttentionKind::Critical ? FLASHW_ALL : FLASHW_TRAY) | FLASHW_TIMERNOFG;
            }
            FlashWindowEx(&flash);
            return {};
          },
          [this](const SetIcon& change) -> Status {
            set_icon(change.icon);
            return {};
          },
          [this](const SetCursorIcon& change) -> Status {
            cursor_ = change.cursor;
            return {};
          },
      },
      change);
}

Status WebWindow::act(WindowAction action) {
  switch (action) {
    case WindowAction::Center:
      center_on_monitor();
      return {};
    case WindowAction::Maximize:
      if (!IsWindowVisible(hwnd())) {
        show_state_on_show_ = SW_MAXIMIZE;
      } else {
        ShowWindow(hwnd(), SW_MAXIMIZE);
      }
      return {};
    case WindowAction::Unmaximize:
      if (show_state_on_show_ == SW_MAXIMIZE) show_state_on_show_.reset();
      if (IsZoomed(hwnd())) ShowWindow(hwnd(), IsWindowVisible(hwnd()) ? SW_RESTORE : SW_HIDE);
      return {};
    case WindowAction::Minimize:
      if (!IsWindowVisible(hwnd())) {
        show_state_on_show_ = SW_SHOWMINIMIZED;
      } else {
        ShowWindow(hwnd(), SW_MINIMIZE);
      }
      return {};
    case WindowAction::Unminimize:
      if (show_state_on_show_ == SW_SHOWMINIMIZED) show_state_on_show_.reset();
      if (IsIconic(hwnd())) ShowWindow(hwnd(), SW_RESTORE);
      return {};
    case WindowAction::Show:
      return show();
    case WindowAction::Hide:
      return hide();
    case WindowAction::Close:
      return close();
    case WindowAction::SetFocus:
      return set_focus();
    case WindowAction::StartDragging:
      start_system_loop(HTCAPTION);
      return {};
    case WindowAction::Print:
      return view_ ? view_->print() : Status(tl::unexpected(std::string(window_gone)));
    case WindowAction::ToggleMaximize:
    case WindowAction::ToggleMaximizeIfResizable:
      // The toggles are composed by the caller from the window's own operations.
      break;
  }
  return tl::unexpected(std::string(not_an_operation));
}

Status WebWindow::turn(WindowSwitch which, bool on) {
  switch (which) {
    case WindowSwitch::Resizable:
      resizable_ = on;
      apply_style();
      return {};
    case WindowSwitch::Maximizable:
      maximizable_ = on;
      apply_style();
      return {};
    case WindowSwitch::Minimizable:
      minimizable_ = on;
      apply_style();
      return {};
    case WindowSwitch::Closable:
      closable_ = on;
      EnableMenuItem(GetSystemMenu(hwnd(), FALSE), SC_CLOSE, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
      return {};
    case WindowSwitch::Decorations:
      decorated_ = on;
      apply_style();
      return {};
    case WindowSwitch::AlwaysOnTop:
      always_on_top_ = on;
      SetWindowPos(hwnd(), on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return {};
    case WindowSwitch::ContentProtected:
      return protect_content(on);
    case WindowSwitch::Fullscreen:
      return set_fullscreen(on);
    case WindowSwitch::SkipTaskbar: {
      // The task bar reads the extended style when a window is shown: a shown window is hidden and
      // shown again for the change to take.
      skip_taskbar_ = on;
      const bool visible = IsWindowVisible(hwnd()) != FALSE;
      if (visible) ShowWindow(hwnd(), SW_HIDE);
      SetWindowLongPtrW(hwnd(), GWL_EXSTYLE, static_cast<LONG_PTR>(ex_style()));
      if (visible) ShowWindow(hwnd(), SW_SHOWNA);
      return {};
    }
    case WindowSwitch::CursorGrab: {
      RECT outer{};
      GetWindowRect(hwnd(), &outer);
      if (!ClipCursor(on ? &outer : nullptr)) return refused(grab_refused);
      return {};
    }
    case WindowSwitch::CursorVisible:
      cursor_visible_ = on;
      return {};
    case WindowSwitch::IgnoreCursorEvents:
      // Letting the pointer through is refused before this point (see portability.hpp): Windows passes
      // it through a window only when the window is layered, and a window holding a web view never is.
      // Turning it off asks for what the window already is.
      return {};
  }
  return tl::unexpected(std::string(not_an_operation));
}

// Full screen is the whole monitor, without frame or task bar; the window returns to where it was.
Status WebWindow::set_fullscreen(bool on) {
  if (on == fullscreen_) return {};
  if (on) {
    restore_maximized_ = IsZoomed(hwnd()) != FALSE;
    if (restore_maximized_) ShowWindow(hwnd(), SW_RESTORE);
    GetWindowRect(hwnd(), &restore_rect_);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(hwnd(), MONITOR_DEFAULTTONEAREST), &monitor);
    fullscreen_ = true;
    SetWindowLongPtrW(hwnd(), GWL_STYLE, static_cast<LONG_PTR>(style()));
    const RECT& area = monitor.rcMonitor;
    SetWindowPos(hwnd(), nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOACTIVATE);
    return {};
  }
  fullscreen_ = false;
  SetWindowLongPtrW(hwnd(), GWL_STYLE, static_cast<LONG_PTR>(style()));
  SetWindowPos(hwnd(), nullptr, restore_rect_.left, restore_rect_.top, restore_rect_.right - restore_rect_.left,
               restore_rect_.bottom - restore_rect_.top, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOACTIVATE);
  if (restore_maximized_ && IsWindowVisible(hwnd())) ShowWindow(hwnd(), SW_MAXIMIZE);
  return {};
}

// Windows 10 2004 and later leave the window out of captures; earlier ones show it black in them.
Status WebWindow::protect_content(bool on) {
  if (!on) {
    if (!SetWindowDisplayAffinity(hwnd(), WDA_NONE)) return refused(protection_refused);
    return {};
  }
  if (SetWindowDisplayAffinity(hwnd(), WDA_EXCLUDEFROMCAPTURE)) return {};
  if (!SetWindowDisplayAffinity(hwnd(), WDA_MONITOR)) return refused(protection_refused);
  return {};
}

void WebWindow::set_icon(const Icon& icon) {
  // One icon for the task bar and the switcher, one for the title bar: Windows picks the pixels of
  // each from the image given.
  UniqueIcon big = icon_from_rgba(icon.rgba, icon.width, icon.height);
  UniqueIcon small = icon_from_rgba(icon.rgba, icon.width, icon.height);
  if (!big || !small) return;
  SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.get()));
  SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.get()));
  // The window now shows the new icons; the old ones can go.
  big_icon_ = std::move(big);
  small_icon_ = std::move(small);
}

LRESULT WebWindow::on_set_cursor(LPARAM) {
  SetCursor(cursor_visible_ ? LoadCursorW(nullptr, cursor_ids[static_cast<std::size_t>(cursor_)]) : nullptr);
  return TRUE;
}

}  // namespace velmora::platform::win32
