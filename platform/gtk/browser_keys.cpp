#include "platform/gtk/browser_keys.hpp"

#include <gtk/gtk.h>

namespace velmora::platform::gtk {

namespace {

constexpr guint ctrl = GDK_CONTROL_MASK;
constexpr guint shift = GDK_SHIFT_MASK;
constexpr guint alt = GDK_MOD1_MASK;

// The keys of the engine's browser defaults. Plus is Shift+equal on most layouts and a key of its own on
// others, so both count, with and without Shift. Developer tools are off: F12, Ctrl+Shift+I and
// Ctrl+Shift+C are no browser keys and go to the page alone.
constexpr BrowserKey keys[] = {
    {GDK_KEY_r, ctrl, KeyScope::Window, BrowserAction::Reload},
    {GDK_KEY_F5, 0, KeyScope::Window, BrowserAction::Reload},
    {GDK_KEY_r, ctrl | shift, KeyScope::Window, BrowserAction::ReloadBypassingCache},
    {GDK_KEY_F5, shift, KeyScope::Window, BrowserAction::ReloadBypassingCache},
    {GDK_KEY_F5, ctrl, KeyScope::Window, BrowserAction::ReloadBypassingCache},
    {GDK_KEY_f, ctrl, KeyScope::Window, BrowserAction::Find},
    {GDK_KEY_F3, 0, KeyScope::Window, BrowserAction::FindNext},
    {GDK_KEY_F3, shift, KeyScope::Window, BrowserAction::FindPrevious},
    {GDK_KEY_g, ctrl, KeyScope::Window, BrowserAction::FindNext},
    {GDK_KEY_g, ctrl | shift, KeyScope::Window, BrowserAction::FindPrevious},
    {GDK_KEY_Return, 0, KeyScope::FindBar, BrowserAction::FindNext},
    {GDK_KEY_KP_Enter, 0, KeyScope::FindBar, BrowserAction::FindNext},
    {GDK_KEY_Return, shift, KeyScope::FindBar, BrowserAction::FindPrevious},
    {GDK_KEY_KP_Enter, shift, KeyScope::FindBar, BrowserAction::FindPrevious},
    {GDK_KEY_Escape, 0, KeyScope::FindBar, BrowserAction::CloseFind},
    {GDK_KEY_p, ctrl, KeyScope::Window, BrowserAction::Print},
    {GDK_KEY_equal, ctrl, KeyScope::Window, BrowserAction::ZoomIn},
    {GDK_KEY_plus, ctrl, KeyScope::Window, BrowserAction::ZoomIn},
    {GDK_KEY_plus, ctrl | shift, KeyScope::Window, BrowserAction::ZoomIn},
    {GDK_KEY_KP_Add, ctrl, KeyScope::Window, BrowserAction::ZoomIn},
    {GDK_KEY_minus, ctrl, KeyScope::Window, BrowserAction::ZoomOut},
    {GDK_KEY_underscore, ctrl | shift, KeyScope::Window, BrowserAction::ZoomOut},
    {GDK_KEY_KP_Subtract, ctrl, KeyScope::Window, BrowserAction::ZoomOut},
    {GDK_KEY_0, ctrl, KeyScope::Window, BrowserAction::ZoomReset},
    {GDK_KEY_KP_0, ctrl, KeyScope::Window, BrowserAction::ZoomReset},
    {GDK_KEY_Left, alt, KeyScope::AheadOfPage, BrowserAction::Back},
    {GDK_KEY_KP_Left, alt, KeyScope::AheadOfPage, BrowserAction::Back},
    {GDK_KEY_Right, alt, KeyScope::AheadOfPage, BrowserAction::Forward},
    {GDK_KEY_KP_Right, alt, KeyScope::AheadOfPage, BrowserAction::Forward},
    {GDK_KEY_BackForward, 0, KeyScope::Window, BrowserAction::Back},
    {GDK_KEY_Back, 0, KeyScope::Window, BrowserAction::Back},
    {GDK_KEY_Forward, 0, KeyScope::Window, BrowserAction::Forward},
    {GDK_KEY_Refresh, 0, KeyScope::Window, BrowserAction::Reload},
};

// The mouse's back and forward buttons, as X11 and Wayland number them.
constexpr guint back_button = 8;
constexpr guint forward_button = 9;

std::optional<BrowserAction> find(guint key, guint modifiers, KeyScope scope) {
  const guint lower = gdk_keyval_to_lower(key);
  for (const BrowserKey& entry : keys) {
    if (entry.key == lower && entry.modifiers == modifiers && entry.scope == scope) return entry.action;
  }
  return std::nullopt;
}

}  // namespace

std::span<const BrowserKey> browser_keys() { return keys; }

namespace {

// The find bar's own keys act only there; the window's keys act in the find bar too, which is part of
// the window.
std::optional<BrowserAction> lookup(guint key, guint modifiers, KeyScope scope) {
  if (auto action = find(key, modifiers, scope)) return action;
  if (scope != KeyScope::FindBar) return std::nullopt;
  if (auto action = find(key, modifiers, KeyScope::Window)) return action;
  return find(key, modifiers, KeyScope::AheadOfPage);
}

}  // namespace

std::optional<BrowserAction> browser_key_action(const GdkEventKey& event, KeyScope scope) {
  guint modifiers = event.state & gtk_accelerator_get_default_mod_mask();
  // Where the X server maps the Alt key to Meta as well, GDK reports both for Alt.
  if ((modifiers & alt) != 0) modifiers &= ~static_cast<guint>(GDK_META_MASK);
  if (auto action = lookup(event.keyval, modifiers, scope)) return action;
  // On a Cyrillic or Greek layout Ctrl+R gives another letter; as in browsers, the key then counts as
  // the one at its place in the first layout, which is the Latin one.
  if (event.group == 0 || event.window == nullptr) return std::nullopt;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event.window));
  guint latin = 0;
  if (!gdk_keymap_translate_keyboard_state(keymap, event.hardware_keycode, static_cast<GdkModifierType>(event.state),
                                           0, &latin, nullptr, nullptr, nullptr)) {
    return std::nullopt;
  }
  return lookup(latin, modifiers, scope);
}

std::optional<BrowserAction> browser_button_action(guint button) {
  if (button == back_button) return BrowserAction::Back;
  if (button == forward_button) return BrowserAction::Forward;
  return std::nullopt;
}

}  // namespace velmora::platform::gtk
