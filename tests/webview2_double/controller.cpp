#include "tests/webview2_double/controller.hpp"

namespace velmora::webview2_double {

HRESULT Controller::put_IsVisible(BOOL value) {
  visible_ = value;
  record({{"event", "visible"}, {"view", number_}, {"value", value != FALSE}});
  return S_OK;
}

HRESULT Controller::put_Bounds(RECT bounds) {
  bounds_ = bounds;
  record({{"event", "bounds"}, {"view", number_}, {"rect", {bounds.left, bounds.top, bounds.right, bounds.bottom}}});
  return S_OK;
}

HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  record({{"event", "focus"}, {"view", number_}, {"reason", static_cast<int>(reason)}});
  return S_OK;
}

HRESULT Controller::NotifyParentWindowPositionChanged() {
  record({{"event", "parent_moved"}, {"view", number_}});
  return S_OK;
}

HRESULT Controller::Close() {
  record({{"event", "close"}, {"view", number_}});
  if (view_) view_->close();
  view_.Reset();
  return S_OK;
}

HRESULT Controller::get_CoreWebView2(ICoreWebView2** view) {
  if (view == nullptr) return E_POINTER;
  // After Close the controller has no web view, as in the runtime.
  *view = nullptr;
  return view_ ? view_.CopyTo(view) : HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
}

HRESULT Controller::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) {
  background_ = colour;
  record({{"event", "background"}, {"view", number_}, {"argb", {colour.A, colour.R, colour.G, colour.B}}});
  return S_OK;
}

}  // namespace velmora::webview2_double
