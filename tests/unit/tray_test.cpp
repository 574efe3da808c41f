/*
 * Checks the tray menu, the handling of tray events and what a second launch does to the windows.
 * The handlers run against a FakeShell that records window operations as strings in call order, so
 * a missing, additional or reordered call fails a case. Closing takes two steps: the handler only
 * requests it, and run_pending then destroys the windows, which is why tests look at the shell
 * both before and after that call. Failing operations end the process, so those cases run as death
 * tests and check the exit code and the error output.
 */
#include "src/tray.hpp"
#include "src/second_launch.hpp"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/fake_shell.hpp"

namespace velmora {
namespace {

using platform::TrayEvent;
using platform::TrayEventKind;
using Calls = std::vector<std::string>;

// Takes a std::string so that an id with a NUL inside arrives whole.
TrayEvent menu(std::string id) {
  TrayEvent event;
  event.kind = TrayEventKind::MenuItem;
  event.id = std::move(id);
  return event;
}

// No expectation below refers to the position; it only gives the event a place.
TrayEvent click(TrayEventKind kind) {
  TrayEvent event;
  event.kind = kind;
  event.x = 12;
  event.y = 34;
  return event;
}

// The ids listed here are the strings that the event cases below send back through menu().
struct TrayMenuCase {
  const char* id;
  const char* title;
  bool separator;
};

TEST(TrayMenu, HideShowSeparatorQuitWithPlainTitles) {
  const std::array<TrayMenuCase, 4> expected{{
      {"hide", "隐藏", false},
      {"show", "显示", false},
      {"", "", true},
      {"quit", "退出", false},
  }};
  const platform::TrayMenu tray = app::build_tray();
  // Must stop the test on a mismatch, because the loop indexes tray.items by the expected size.
  ASSERT_EQ(tray.items.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& item = tray.items[i];
    EXPECT_EQ(item.id, expected[i].id);
    EXPECT_EQ(item.title, expected[i].title);
    EXPECT_EQ(item.separator, expected[i].separator);
    // A separator's enabled flag means nothing; every custom item is enabled.
    if (!expected[i].separator) {
      EXPECT_TRUE(item.enabled);
    }
    // No entry carries a tick, so the menu itself does not show whether main is hidden.
    EXPECT_FALSE(item.checked);
  }
}

struct TrayEventCase {
  const char* name;
  TrayEvent event;
  // When false, no main window is added and the two flags below are ignored.
  bool main_present;
  bool main_visible;
  // Independent of main_visible: a minimized window can still report itself visible, and the left
  // click cases depend on that.
  bool main_minimized;
  Calls calls;               // window operations carried out while the handler runs
  bool main_visible_after;   // only meaningful when main is present
  // Also stands for the splash screen, so it is true for quit even when there is no main.
  bool main_destroyed_after; // after the queued closures have run
};

// A failing case is reported by its name, not by the bytes of its struct.
void PrintTo(const TrayEventCase& c, std::ostream* os) { *os << c.name; }

// Holds no state; each case builds its own shell, so nothing carries over between rows.
class TrayEventTable : public ::testing::TestWithParam<TrayEventCase> {};

TEST_P(TrayEventTable, CarriesOutTheWindowCallsInOrder) {
  const TrayEventCase& c = GetParam();
  testing::FakeShell shell;
  std::shared_ptr<testing::FakeWindow> main;
  if (c.main_present) {
    main = shell.add_window("main", "https://www.velmora.com/?channel=desktop", c.main_visible);
    main->minimized = c.main_minimized;
  }
  // Present in each case, so that an event other than quit that touched the splash screen would
  // show up in the calls.
  shell.add_window("splashscreen", "appshell://localhost/splashscreen.html", true);

  app::on_tray_event(shell, c.event);
  EXPECT_EQ(shell.calls(), c.calls);

  // Close requests are queued: the windows are still there until the loop runs the queue.
  if (main) {
    EXPECT_TRUE(main->alive());
  }
  shell.run_pending();
  // The shell's record keeps growing, so the destructions are appended to the earlier calls. Quit
  // with main present gives main.close, splashscreen.close, exit:0, main.destroyed,
  // splashscreen.destroyed.
  Calls after = c.calls;
  if (c.main_destroyed_after && main) after.push_back("main.destroyed");
  if (c.main_destroyed_after) after.push_back("splashscreen.destroyed");
  EXPECT_EQ(shell.calls(), after);
  if (main) {
    // The shared pointer keeps the fake window readable after the shell has dropped it.
    EXPECT_EQ(!main->alive(), c.main_destroyed_after);
    // Quit does not hide main first, so a main that was visible still reads as visible here after
    // it is destroyed.
    EXPECT_EQ(main->visible(), c.main_visible_after);
    // Whatever the tray shows is no longer minimized.
    if (c.main_visible_after && !c.main_destroyed_after) {
      EXPECT_FALSE(main->minimized);
    }
  }
  EXPECT_EQ(shell.find_window("splashscreen") == nullptr, c.main_destroyed_after);
}

// A left click hides main only if it is visible and not minimized; otherwise it shows, restores if
// needed and focuses. A hidden main skips the first minimized query, so isMinimized is recorded
// once for it but twice for a visible, minimized one: once to choose the branch, once while
// showing. The show item focuses only when it had to restore. Hide is called without asking for
// the state first. The id with a NUL is built with length 6, since a bare literal would shrink to
// "hide" and match.
const TrayEventCase tray_event_cases[] = {
    {"LeftClickHidesVisibleMain", click(TrayEventKind::LeftClick), true, true, false,
     {"main.is_visible", "main.isMinimized", "main.hide"}, false, false},
    {"LeftClickShowsHiddenMainThenFocuses", click(TrayEventKind::LeftClick), true, false, false,
     {"main.is_visible", "main.isMinimized", "main.show", "main.set_focus"}, true, false},
    {"LeftClickRestoresMinimizedMainThenFocuses", click(TrayEventKind::LeftClick), true, true, true,
     {"main.is_visible", "main.isMinimized", "main.isMinimized", "main.show", "main.unminimize", "main.set_focus"},
     true, false},
    {"LeftClickRestoresHiddenMinimizedMain", click(TrayEventKind::LeftClick), true, false, true,
     {"main.is_visible", "main.isMinimized", "main.show", "main.unminimize", "main.set_focus"}, true, false},
    {"RightClickOnVisibleMainDoesNothing", click(TrayEventKind::RightClick), true, true, false, {}, true, false},
    {"RightClickOnHiddenMainDoesNothing", click(TrayEventKind::RightClick), true, false, false, {}, false, false},
    {"DoubleClickOnVisibleMainDoesNothing", click(TrayEventKind::DoubleClick), true, true, false, {}, true, false},
    {"DoubleClickOnHiddenMainDoesNothing", click(TrayEventKind::DoubleClick), true, false, false, {}, false, false},
    {"ShowOnHiddenMainShowsWithoutFocus", menu("show"), true, false, false, {"main.isMinimized", "main.show"}, true,
     false},
    {"ShowOnVisibleMainShowsWithoutFocus", menu("show"), true, true, false, {"main.isMinimized", "main.show"}, true,
     false},
    {"ShowOnMinimizedMainRestoresAndFocuses", menu("show"), true, true, true,
     {"main.isMinimized", "main.show", "main.unminimize", "main.set_focus"}, true, false},
    {"HideOnVisibleMainHides", menu("hide"), true, true, false, {"main.hide"}, false, false},
    {"HideOnHiddenMainHides", menu("hide"), true, false, false, {"main.hide"}, false, false},
    {"HideOnMinimizedMainHides", menu("hide"), true, true, true, {"main.hide"}, false, false},
    {"QuitOnVisibleMainClosesBothWindowsAndExitsWithZero", menu("quit"), true, true, false,
     {"main.close", "splashscreen.close", "exit:0"}, true, true},
    {"QuitOnHiddenMainClosesBothWindowsAndExitsWithZero", menu("quit"), true, false, false,
     {"main.close", "splashscreen.close", "exit:0"}, false, true},
    {"QuitWithoutMainClosesSplashAndExitsWithZero", menu("quit"), false, false, false,
     {"splashscreen.close", "exit:0"}, false, true},
    {"UnknownIdDoesNothing", menu("exit"), true, true, false, {}, true, false},
    {"EmptyIdDoesNothing", menu(""), true, false, false, {}, false, false},
    {"IdsAreCaseSensitive", menu("Quit"), true, true, false, {}, true, false},
    {"IdsAreComparedWhole", menu("quit "), true, true, false, {}, true, false},
    {"IdsWithEmbeddedNulAreNotIds", menu(std::string("hide\0x", 6)), true, true, false, {}, true, false},
    {"LeftClickWithoutMainDoesNothing", click(TrayEventKind::LeftClick), false, false, false, {}, false, false},
    {"RightClickWithoutMainDoesNothing", click(TrayEventKind::RightClick), false, false, false, {}, false, false},
    {"DoubleClickWithoutMainDoesNothing", click(TrayEventKind::DoubleClick), false, false, false, {}, false, false},
    {"ShowWithoutMainDoesNothing", menu("show"), false, false, false, {}, false, false},
    {"HideWithoutMainDoesNothing", menu("hide"), false, false, false, {}, false, false},
};

// The row names become part of the test names, so a new row needs a unique name made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(OnTrayEvent, TrayEventTable, ::testing::ValuesIn(tray_event_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OnTrayEvent, DoubleClickSequenceLeavesMainAsItWas) {
  // A double click arrives as two left clicks and the double-click event itself.
  testing::FakeShell shell;
  auto main = shell.add_window("main", "https://www.velmora.com/", false);
  for (auto kind : {TrayEventKind::LeftClick, TrayEventKind::LeftClick, TrayEventKind::DoubleClick}) {
    app::on_tray_event(shell, click(kind));
  }
  // The first click finds main hidden and shows it, the second finds it visible and hides it
  // again, and the double-click event adds no call.
  EXPECT_EQ(shell.calls(), (Calls{"main.is_visible", "main.isMinimized", "main.show", "main.set_focus",
                                  "main.is_visible", "main.isMinimized", "main.hide"}));
  EXPECT_FALSE(main->visible());
}

// Unlike the rows without main above, here main existed and was destroyed, so a handler holding on
// to an old window would be noticed.
TEST(OnTrayEvent, WithMainGoneOnlyQuitActsAndEndsTheProgram) {
  testing::FakeShell shell;
  shell.add_window("main", "https://www.velmora.com/", true);
  shell.add_window("splashscreen", "appshell://localhost/splashscreen.html", true);
  shell.destroy("main");
  for (const TrayEvent& event : {click(TrayEventKind::LeftClick), menu("show"), menu("hide")}) {
    app::on_tray_event(shell, event);
  }
  // Runs the queue before comparing, so that work the three events had merely queued would appear
  // as well.
  shell.run_pending();
  EXPECT_EQ(shell.calls(), (Calls{"main.destroyed"}));
  app::on_tray_event(shell, menu("quit"));
  shell.run_pending();
  EXPECT_EQ(shell.calls(), (Calls{"main.destroyed", "splashscreen.close", "exit:0", "splashscreen.destroyed"}));
  // Quit has closed the one window that was left, so the shell ends up with none.
  EXPECT_TRUE(shell.windows().empty());
}

struct TrayFailureCase {
  const char* name;
  TrayEvent event;
  bool main_visible;
  // The operation the fake window is told to fail, named as in the call record but without the
  // "main." prefix.
  const char* failing;
  // A regular expression for the error output, anchored at both ends so that the failure line has
  // to stand alone.
  const char* message;
};

void PrintTo(const TrayFailureCase& c, std::ostream* os) { *os << c.name; }

class TrayFailureTable : public ::testing::TestWithParam<TrayFailureCase> {};

TEST_P(TrayFailureTable, FailingWindowOperationEndsTheProcessWith101) {
  // The child process starts the test binary afresh instead of continuing from a fork. GoogleTest
  // restores its flags after each test, so each death test has to set this itself, before
  // EXPECT_EXIT.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const TrayFailureCase& c = GetParam();
  // The block runs in the child, so the shell is built inside it, and only the exit code and error
  // output come back to be checked.
  EXPECT_EXIT(
      {
        testing::FakeShell shell;
        auto main = shell.add_window("main", "https://www.velmora.com/", c.main_visible);
        main->fail(c.failing);
        app::on_tray_event(shell, c.event);
      },
      ::testing::ExitedWithCode(101), c.message);
}

// The starting visibility steers a left click to the operation under test: a visible main leads to
// hide, a hidden one to show and set_focus.
const TrayFailureCase tray_failure_cases[] = {
    {"LeftClickVisibilityQuery", click(TrayEventKind::LeftClick), true, "is_visible", "^is_visible failed\n$"},
    {"LeftClickMinimizedQuery", click(TrayEventKind::LeftClick), true, "isMinimized", "^isMinimized failed\n$"},
    {"LeftClickHide", click(TrayEventKind::LeftClick), true, "hide", "^hide failed\n$"},
    {"LeftClickShow", click(TrayEventKind::LeftClick), false, "show", "^show failed\n$"},
    {"LeftClickFocus", click(TrayEventKind::LeftClick), false, "set_focus", "^set_focus failed\n$"},
    {"MenuShow", menu("show"), false, "show", "^show failed\n$"},
    {"MenuHide", menu("hide"), true, "hide", "^hide failed\n$"},
    {"MenuQuit", menu("quit"), true, "close", "^close failed\n$"},
};

INSTANTIATE_TEST_SUITE_P(OnTrayEvent, TrayFailureTable, ::testing::ValuesIn(tray_failure_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OnTrayEventDeath, QuitAfterTheLoopHasEndedEndsTheProcessWith101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // With the loop gone, quit must end with 101 and its message, not with the exit code 0 of a
  // normal quit.
  EXPECT_EXIT(
      {
        testing::FakeShell shell;
        shell.add_window("main", "https://www.velmora.com/", true);
        shell.loop_gone = true;
        app::on_tray_event(shell, menu("quit"));
      },
      ::testing::ExitedWithCode(101), "^the event loop is gone\n$");
}

// A second launch differs from the tray's show item in that it also focuses a main that was not
// minimized: for a visible main it records isMinimized, show and set_focus, where the menu stops
// after show.
TEST(OnSecondLaunch, BringsMainForwardAfterTheHandOffAndLeavesTheSplashUpBefore) {
  struct Case {
    const char* name;
    // The splash window's presence is the only sign of the hand-off that this test gives the
    // handler.
    bool splash_up;
    bool main_present;
    bool main_visible;
    bool main_minimized;
    Calls calls;
  };
  // The first row has a hidden main as well as the splash screen, so its empty call list proves
  // that main is left hidden and not that there was nothing to show.
  const Case cases[] = {
      {"splash up: nothing moves", true, true, false, false, {}},
      {"main hidden", false, true, false, false, {"main.isMinimized", "main.show", "main.set_focus"}},
      {"main shown", false, true, true, false, {"main.isMinimized", "main.show", "main.set_focus"}},
      {"main minimized", false, true, true, true,
       {"main.isMinimized", "main.show", "main.unminimize", "main.set_focus"}},
      {"no window left to show", false, false, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeShell shell;
    std::shared_ptr<testing::FakeWindow> main;
    if (c.main_present) {
      main = shell.add_window("main", "https://www.velmora.com/", c.main_visible);
      main->minimized = c.main_minimized;
    }
    if (c.splash_up) shell.add_window("splashscreen", "appshell://localhost/splashscreen.html", true);
    app::on_second_launch(shell);
    EXPECT_EQ(shell.calls(), c.calls);
    // While the splash screen is up main stays as it was, so these checks apply only once it has
    // gone.
    if (main && !c.splash_up) {
      EXPECT_TRUE(main->visible());
      EXPECT_FALSE(main->minimized);
    }
  }
}

}  // namespace
}  // namespace velmora
