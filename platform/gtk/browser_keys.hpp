#pragma once

#include <gdk/gdk.h>

#include <optional>
#include <span>

namespace velmora::platform::gtk {

// What a browser key or mouse button does in a window.
enum class BrowserAction {
  Reload,
  ReloadBypassingCache,
  Find,
  FindNext,
  FindPrevious,
  CloseFind,
  Print,
  ZoomIn,
  ZoomOut,
  ZoomReset,
  Back,
  Forward,
};

// Where a key acts: anywhere in the window once the page has declined it; anywhere in the window before the
// page sees it, for keys WebKit itself would take as the page's (Alt+Left and Alt+Right scroll the page);
// or only in the find bar.
enum class KeyScope { Window, AheadOfPage, FindBar };

// One browser key: the key, with exactly these of Shift, Control and Alt held, does the action.
struct BrowserKey {
  guint key;
  guint modifiers;
  KeyScope scope;
  BrowserAction action;
};

// Every browser key, in one table.
std::span<const BrowserKey> browser_keys();

// The action of a key pressed in the scope, if it is a browser key. Letters match in either case, and a
// key on a layout without Latin letters matches by the Latin key at its place.
std::optional<BrowserAction> browser_key_action(const GdkEventKey& event, KeyScope scope);

// The action of a mouse button: the back and forward buttons.
std::optional<BrowserAction> browser_button_action(guint button);

}  // namespace velmora::platform::gtk
