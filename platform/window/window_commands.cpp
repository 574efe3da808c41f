/*
 * Carries out a page's command in one pass. The portability limit is asked first; then a query is
 * answered by query(), and a change goes through apply(), which visits the variant and passes
 * actions to act(), switches to turn() and size limits to set_size_bound(). Answers come from the
 * native window, except the switches it keeps and a theme named by the record, which are read from
 * state_. Where a change is kept, state_ is written before the native call, because the native
 * window follows what it finds there.
 */
#include "platform/window/window_commands.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "base/overloaded.hpp"
#include "base/try.hpp"
#include "platform/window/pixel_units.hpp"
#include "platform/window/resize_edges.hpp"

namespace velmora::platform {

namespace {

constexpr const char* no_pointer = "there is no pointer to drag the window with";

Status refuse(const char* text) { return tl::unexpected(std::string(text)); }

// The switches the state keeps, and where.
constexpr std::pair<WindowSwitch, bool WindowState::*> kept_switches[] = {
    {WindowSwitch::Resizable, &WindowState::resizable},
    {WindowSwitch::Maximizable, &WindowState::maximizable},
    {WindowSwitch::Minimizable, &WindowState::minimizable},
    {WindowSwitch::Closable, &WindowState::closable},
    {WindowSwitch::Decorations, &WindowState::decorated},
    {WindowSwitch::AlwaysOnTop, &WindowState::always_on_top},
    {WindowSwitch::SkipTaskbar, &WindowState::skip_taskbar},
    {WindowSwitch::CursorVisible, &WindowState::cursor_visible},
};

}  // namespace

tl::expected<WindowValue, std::string> WindowCommands::perform(const WindowCommand& command) {
  // Checked before the dispatch, for questions as well as changes, so that a refused command
  // leaves the state and the native window untouched.
  if (auto limit = portability_limit(native_.window_system(), command)) return tl::unexpected(std::string(*limit));
  if (const auto* question = std::get_if<WindowQuery>(&command)) return query(*question);
  TRY(apply(command));
  // A change has no answer of its own, so its success is reported as the empty alternative.
  return std::monostate{};
}

// Leaves state_.cursor alone, so the cursor the page chose is still known once the pointer leaves
// the border.
void WindowCommands::show_resize_cursor(ResizeEdge edge) { native_.show_cursor(resize_cursor(edge)); }

// The scale is read on each call, so a window that has moved to another monitor converts by the
// scale it has now.
int WindowCommands::pixels(double value, Unit unit) const {
  return native_pixels(value, unit, native_.pixel_unit(), native_.scale());
}

tl::expected<WindowValue, std::string> WindowCommands::query(WindowQuery question) const {
  switch (question) {
    case WindowQuery::ScaleFactor:
      return native_.scale();
    case WindowQuery::InnerPosition:
      return native_.inner_position();
    case WindowQuery::OuterPosition:
      return native_.outer_position();
    case WindowQuery::InnerSize:
      return native_.inner_size();
    case WindowQuery::OuterSize:
      return native_.outer_size();
    case WindowQuery::IsFullscreen:
      return native_.is_fullscreen();
    case WindowQuery::IsMinimized:
      return native_.is_minimized();
    case WindowQuery::IsMaximized:
      return native_.is_maximized();
    case WindowQuery::IsFocused:
      return native_.is_focused();
    case WindowQuery::IsDecorated:
      // This and the four switches below are answered from the state, which holds the record's
      // value until a SetSwitch replaces it.
      return state_.decorated;
    case WindowQuery::IsResizable:
      return state_.resizable;
    case WindowQuery::IsMaximizable:
      return state_.maximizable;
    case WindowQuery::IsMinimizable:
      return state_.minimizable;
    case WindowQuery::IsClosable:
      return state_.closable;
    case WindowQuery::IsVisible:
      return native_.is_shown();
    case WindowQuery::Title:
      return native_.title();
    case WindowQuery::CurrentMonitor:
      return native_.current_monitor();
    case WindowQuery::PrimaryMonitor:
      return native_.primary_monitor();
    case WindowQuery::AvailableMonitors:
      return native_.monitors();
    case WindowQuery::Theme:
      // A theme named by the record wins; the desktop's preference is asked for only when there is
      // none.
      if (auto chosen = state_.chosen_theme()) return *chosen;
      return native_.system_prefers_dark() ? Theme::Dark : Theme::Light;
  }
  return tl::unexpected(std::string(not_an_operation));
}

Status WindowCommands::apply(const WindowCommand& change) {
  // std::visit needs a handler for every alternative, so WindowQuery has one here although
  // perform() has already answered the queries.
  return std::visit(
      base::Overloaded{
          [](WindowQuery) { return refuse(not_an_operation); },
          [this](WindowAction action) { return act(action); },
          [this](const SetSwitch& setting) { return turn(setting.which, setting.on); },
          [this](const SetTitle& title) -> Status {
            native_.set_title(title.text);
            return {};
          },
          [this](const SetSize& resize) -> Status {
            const auto& size = resize.size;
            // Each side is held to at least one pixel after rounding: a width of 0.4 logical
            // pixels at scale 1 rounds to 0 and is sent as 1, and so is a negative width.
            native_.set_client_size(std::max(1, pixels(size.width, size.unit)),
                                    std::max(1, pixels(size.height, size.unit)));
            return {};
          },
          [this](const SetSizeBound& bound) { return set_size_bound(bound); },
          [this](const SetPosition& move) -> Status {
            const auto& position = move.position;
            // Coordinates are not clamped as sizes are, since a negative position is valid on a
            // monitor left of or above the primary one.
            const int x = pixels(position.x, position.unit);
            const int y = pixels(position.y, position.unit);
            // The conversion is shared but the origin is not: the pointer's point is measured in
            // the client area, while the window's is its outer corner. Only the pointer move can
            // report a failure.
            if (move.what == Moved::Pointer) return native_.move_pointer(x, y);
            native_.move_to(x, y);
            return {};
          },
          [this](const RequestAttention& attention) -> Status {
            native_.request_attention(attention.kind);
            return {};
          },
          [this](const SetIcon& change) -> Status {
            native_.set_icon(change.icon);
            return {};
          },
          [this](const SetCursorIcon& change) -> Status {
            // Stored even while the cursor is hidden, so that shown_cursor() yields this one when
            // it becomes visible again.
            state_.cursor = change.cursor;
            native_.apply_cursor();
            return {};
          },
      },
      change);
}

// Kept in logical pixels, so that the bound holds on a monitor of another scale.
Status WindowCommands::set_size_bound(const SetSizeBound& bound) {
  // Both stay empty when the command carries no size, which lifts the width and height limits of
  // the side named by bound.which.
  std::optional<double> width;
  std::optional<double> height;
  if (bound.size) {
    const Unit native = native_.pixel_unit();
    const double scale = native_.scale();
    // For a window sized in device pixels at scale 1.25, a bound of 333 physical pixels is kept as
    // 266.4 logical; at scale 2 that comes to 533 device pixels.
    width = logical_pixels(bound.size->width, bound.size->unit, native, scale);
    height = logical_pixels(bound.size->height, bound.size->unit, native, scale);
  }
  SizeBounds& bounds = state_.bounds;
  (bound.which == SizeBound::Min ? bounds.min_width : bounds.max_width) = width;
  (bound.which == SizeBound::Min ? bounds.min_height : bounds.max_height) = height;
  // Has to follow both assignments: the call takes no arguments, so the native window learns the
  // new limits from the state alone.
  native_.apply_size_bounds();
  return {};
}

Status WindowCommands::act(WindowAction action) {
  switch (action) {
    case WindowAction::Center:
      native_.center();
      return {};
    case WindowAction::Maximize:
      native_.maximize();
      return {};
    case WindowAction::Unmaximize:
      native_.unmaximize();
      return {};
    case WindowAction::Minimize:
      native_.minimize();
      return {};
    case WindowAction::Unminimize:
      native_.unminimize();
      return {};
    case WindowAction::Show:
      return native_.show();
    case WindowAction::Hide:
      return native_.hide();
    case WindowAction::Close:
      // Success can mean that the close is merely queued: WebWindowBase::close() posts it to the
      // main loop, and a repeat made while one waits succeeds without posting again.
      return native_.close();
    case WindowAction::SetFocus:
      return native_.set_focus();
    case WindowAction::StartDragging:
      // The native call answers with a plain false, which is turned into an error here so that the
      // caller gets a reason.
      if (!native_.begin_system_move()) return refuse(no_pointer);
      return {};
    case WindowAction::Print:
      return native_.print();
    case WindowAction::ToggleMaximize:
    case WindowAction::ToggleMaximizeIfResizable:
      // The toggles are composed by the caller from the window's own operations.
      break;
  }
  return refuse(not_an_operation);
}

// The switches the state keeps are set before the native window follows them, so that it reads them
// whole. The window system alone keeps the others (content protection, full screen, the pointer's grab
// and its passing through).
Status WindowCommands::turn(WindowSwitch which, bool on) {
  // A switch without a row matches nothing and leaves the state as it was; the native call below
  // is then its whole effect.
  for (const auto& [kept, field] : kept_switches) {
    if (kept == which) state_.*field = on;
  }
  return native_.apply_switch(which, on);
}

}  // namespace velmora::platform
