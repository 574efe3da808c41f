#include "tests/webview2_double/controller.hpp"

namespace velmora::webview2_double {

HRESULT Controller::put_IsVisible(BOOL value) {
  if (refused("put_IsVisible")) return invalid_state;
  visible_ = value;
  record({{"event", "visible"}, {"view", number_}, {"value", value != FALSE}});
  return S_OK;
}

HRESULT Controller::put_Bounds(RECT bounds) {
  if (refused("put_Bounds")) return invalid_state;
  bounds_ = bounds;
  record({{"event", "bounds"}, {"view", number_}, {"rect", {bounds.left, bounds.top, bounds.right, bounds.bottom}}});
  return S_OK;
}

HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  if (refused("MoveFocus")) return invalid_state;
  record({{"event", "focus"}, {"view", number_}, {"reason", static_cast<int>(reason)}});
  return S_OK;
}

HRESULT Controller::NotifyParentWindowPositionChanged() {
  if (refused("NotifyParentWindowPositionChanged")) return invalid_state;
  record({{"event", "parent_moved"}, {"view", number_}});
  return S_OK;
}

HRESULT Controller::Close() {
  if (refused("Close")) return invalid_state;
  record({{"event", "close"}, {"view", number_}});
  if (view_) view_->close();
  view_.Reset();
  return S_OK;
}

HRESULT Controller::get_CoreWebView2(ICoreWebView2** view) {
  if (view == nullptr) return E_POINTER;
  // After Close the controller has no web view, as in the runtime.
  *view = nullptr;
  if (refused("get_CoreWebView2")) return invalid_state;
  return view_ ? view_.CopyTo(view) : HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
}

HRESULT Controller::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) {
  if (refused("put_DefaultBackgroundColor")) return invalid_state;
  background_ = colour;
  record({{"event", "background"}, {"view", number_}, {"argb", {colour.A, colour.R, colour.G, colour.B}}});
  return S_OK;
}

}  // namespace velmora::webview2_double
