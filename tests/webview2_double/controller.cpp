/*
 * Plays the WebView2 controller: it keeps the state the program sets and records each accepted
 * change for the test to read. Controllers enter themselves in a map by view number, through which
 * test commands find them. The recording calls first ask the web view, through refused, whether
 * its browser process is gone, and then fail without changing or recording anything. Close gives
 * up the web view, and from then on find treats the controller as absent.
 */
#include "tests/webview2_double/controller.hpp"

#include <map>

namespace velmora::webview2_double {

namespace {

// Holds plain pointers without references; the constructor and destructor keep it in step with the
// living controllers. The map is never deleted, so a controller released during process exit can
// still remove itself.
std::map<int, Controller*>& controllers() {
  static auto* controllers = new std::map<int, Controller*>;
  return *controllers;
}

// The lParam of WM_SYSKEYDOWN for F4 with Alt held: one repeat, F4's scan code, Alt down (bit 29).
constexpr INT alt_f4_lparam = 1 | (0x3E << 16) | (1 << 29);

}  // namespace

Controller::Controller(int number, ComPtr<WebView> view, COREWEBVIEW2_COLOR background)
    : ComObject("controller " + std::to_string(number)), number_(number), view_(std::move(view)),
      background_(background) {
  controllers()[number_] = this;
}

Controller::~Controller() { controllers().erase(number_); }

// A closed controller lives on while the program holds a reference, so being in the map is not
// enough: it must still have its web view.
Controller* Controller::find(int number) {
  const auto found = controllers().find(number);
  return found == controllers().end() || !found->second->view_ ? nullptr : found->second;
}

void Controller::press_alt_f4() {
  auto args = make_object<AcceleratorKeyArgs>(COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, VK_F4, alt_f4_lparam);
  // The handlers get the same args object that is read below, which is how their answer reaches
  // the record.
  accelerator_keys_.raise(this, args.Get());
  record({{"event", "accelerator_key"}, {"view", number_}, {"key", "alt+f4"}, {"handled", args->handled()}});
}

HRESULT Controller::put_IsVisible(BOOL value) {
  if (refused("put_IsVisible")) return invalid_state;
  visible_ = value;
  record({{"event", "visible"}, {"view", number_}, {"value", value != FALSE}});
  return S_OK;
}

HRESULT Controller::put_Bounds(RECT bounds) {
  if (refused("put_Bounds")) return invalid_state;
  bounds_ = bounds;
  // The record holds edges, not a size: a view of 800x600 at 10,20 is written as 10, 20, 810, 620.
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
  // A second Close finds no web view here, skips this step and still returns S_OK.
  if (view_) view_->close();
  view_.Reset();
  accelerator_keys_.clear();
  return S_OK;
}

HRESULT Controller::get_CoreWebView2(ICoreWebView2** view) {
  if (view == nullptr) return E_POINTER;
  // After Close the controller has no web view, as in the runtime.
  *view = nullptr;
  if (refused("get_CoreWebView2")) return invalid_state;
  // After Close, refused has no web view to ask and returns false, so the missing view is caught
  // here.
  return view_ ? view_.CopyTo(view) : HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
}

bool Controller::drawn() const {
  // Read afresh on each call, so a window that becomes layered or stops being so later is noticed.
  const auto style = GetWindowLongPtrW(GetAncestor(parent_, GA_ROOT), GWL_EXSTYLE);
  return (style & WS_EX_LAYERED) == 0;
}

HRESULT Controller::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) {
  if (refused("put_DefaultBackgroundColor")) return invalid_state;
  // WebView2.idl 7365-7369: only alpha 0 and 255 are supported; any other fails with E_INVALIDARG.
  if (colour.A != 0 && colour.A != 255) return E_INVALIDARG;
  // Reached only with alpha 0 or 255; a colour with alpha 128 leaves the earlier one in place and
  // records nothing.
  background_ = colour;
  record({{"event", "background"}, {"view", number_}, {"argb", {colour.A, colour.R, colour.G, colour.B}}});
  return S_OK;
}

}  // namespace velmora::webview2_double
