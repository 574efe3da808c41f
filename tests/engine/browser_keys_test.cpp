#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/gtk/browser_keys.hpp"

namespace velmora {
namespace {

using platform::gtk::BrowserAction;
using platform::gtk::KeyScope;

std::string describe(std::optional<BrowserAction> action) {
  return action ? std::to_string(static_cast<int>(*action)) : "none";
}

// Keys as GDK reports them on X11, with the modifier bits it sets, and what each does where it is pressed.
TEST(BrowserKeys, KeysActOnlyWithTheirModifiersAndInTheirScope) {
  constexpr guint ctrl = GDK_CONTROL_MASK;
  constexpr guint shift = GDK_SHIFT_MASK;
  constexpr guint alt = GDK_MOD1_MASK;
  const struct {
    const char* name;
    guint key;
    guint state;
    KeyScope scope;
    std::optional<BrowserAction> action;
  } cases[] = {
      {"ctrl+r", GDK_KEY_r, ctrl, KeyScope::Window, BrowserAction::Reload},
      {"ctrl+r with caps lock", GDK_KEY_R, ctrl | GDK_LOCK_MASK, KeyScope::Window, BrowserAction::Reload},
      {"ctrl+r with num lock", GDK_KEY_r, ctrl | GDK_MOD2_MASK, KeyScope::Window, BrowserAction::Reload},
      {"ctrl+shift+r", GDK_KEY_R, ctrl | shift, KeyScope::Window, BrowserAction::ReloadBypassingCache},
      {"F5", GDK_KEY_F5, 0, KeyScope::Window, BrowserAction::Reload},
      {"shift+F5", GDK_KEY_F5, shift, KeyScope::Window, BrowserAction::ReloadBypassingCache},
      {"ctrl+f", GDK_KEY_f, ctrl, KeyScope::Window, BrowserAction::Find},
      {"F3", GDK_KEY_F3, 0, KeyScope::Window, BrowserAction::FindNext},
      {"shift+F3", GDK_KEY_F3, shift, KeyScope::Window, BrowserAction::FindPrevious},
      {"F3 in the find bar", GDK_KEY_F3, 0, KeyScope::FindBar, BrowserAction::FindNext},
      {"Return in the page", GDK_KEY_Return, 0, KeyScope::Window, std::nullopt},
      {"Return in the find bar", GDK_KEY_Return, 0, KeyScope::FindBar, BrowserAction::FindNext},
      {"shift+Return in the find bar", GDK_KEY_Return, shift, KeyScope::FindBar, BrowserAction::FindPrevious},
      {"Escape in the page", GDK_KEY_Escape, 0, KeyScope::Window, std::nullopt},
      {"Escape in the find bar", GDK_KEY_Escape, 0, KeyScope::FindBar, BrowserAction::CloseFind},
      {"ctrl+p", GDK_KEY_p, ctrl, KeyScope::Window, BrowserAction::Print},
      {"ctrl+equal", GDK_KEY_equal, ctrl, KeyScope::Window, BrowserAction::ZoomIn},
      {"ctrl+shift+equal", GDK_KEY_plus, ctrl | shift, KeyScope::Window, BrowserAction::ZoomIn},
      {"ctrl+plus of its own", GDK_KEY_plus, ctrl, KeyScope::Window, BrowserAction::ZoomIn},
      {"ctrl+keypad plus", GDK_KEY_KP_Add, ctrl, KeyScope::Window, BrowserAction::ZoomIn},
      {"ctrl+minus", GDK_KEY_minus, ctrl, KeyScope::Window, BrowserAction::ZoomOut},
      {"ctrl+0", GDK_KEY_0, ctrl, KeyScope::Window, BrowserAction::ZoomReset},
      {"alt+Left after the page", GDK_KEY_Left, alt, KeyScope::Window, std::nullopt},
      {"alt+Left ahead of the page", GDK_KEY_Left, alt, KeyScope::AheadOfPage, BrowserAction::Back},
      {"alt+Left where Alt is Meta too", GDK_KEY_Left, alt | GDK_META_MASK, KeyScope::AheadOfPage,
       BrowserAction::Back},
      {"alt+Right ahead of the page", GDK_KEY_Right, alt, KeyScope::AheadOfPage, BrowserAction::Forward},
      {"alt+Left in the find bar", GDK_KEY_Left, alt, KeyScope::FindBar, BrowserAction::Back},
      {"Left alone", GDK_KEY_Left, 0, KeyScope::AheadOfPage, std::nullopt},
      {"F12", GDK_KEY_F12, 0, KeyScope::Window, std::nullopt},
      {"ctrl+shift+i", GDK_KEY_I, ctrl | shift, KeyScope::Window, std::nullopt},
      {"ctrl+shift+c", GDK_KEY_C, ctrl | shift, KeyScope::Window, std::nullopt},
      {"ctrl+c", GDK_KEY_c, ctrl, KeyScope::Window, std::nullopt},
      {"ctrl+v", GDK_KEY_v, ctrl, KeyScope::FindBar, std::nullopt},
      {"ctrl+a", GDK_KEY_a, ctrl, KeyScope::FindBar, std::nullopt},
      {"super+ctrl+r", GDK_KEY_r, ctrl | GDK_SUPER_MASK, KeyScope::Window, std::nullopt},
      {"ctrl+alt+r", GDK_KEY_r, ctrl | alt, KeyScope::Window, std::nullopt},
      {"r alone", GDK_KEY_r, 0, KeyScope::Window, std::nullopt},
  };
  for (const auto& c : cases) {
    GdkEventKey event{};
    event.type = GDK_KEY_PRESS;
    event.keyval = c.key;
    event.state = c.state;
    EXPECT_EQ(describe(platform::gtk::browser_key_action(event, c.scope)), describe(c.action)) << c.name;
  }
}

TEST(BrowserKeys, OnlyTheBackAndForwardButtonsAreBrowserButtons) {
  EXPECT_EQ(platform::gtk::browser_button_action(8), BrowserAction::Back);
  EXPECT_EQ(platform::gtk::browser_button_action(9), BrowserAction::Forward);
  for (guint button : {1u, 2u, 3u, 4u, 5u, 10u}) {
    EXPECT_EQ(platform::gtk::browser_button_action(button), std::nullopt) << button;
  }
}

}  // namespace
}  // namespace velmora
