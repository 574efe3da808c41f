/*
 * Runs window commands against a recording fake and compares up to three results: the answer
 * perform gives, the calls the fake native window has noted, and the state WindowCommands keeps.
 * The usual path sets the fake's unit, scale and system facts, builds a WindowCommands over it
 * with a starting WindowState, and performs a command. The fake is set up before the command runs,
 * since the conversion of pixels and the refusals depend on it. Table-driven tests build a new
 * fake for each row, so a call list holds the calls of one row alone. The last two tests need no
 * fake and read WindowState directly.
 */
#include "platform/window/window_commands.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "base/overloaded.hpp"
#include "platform/window/pixel_units.hpp"
#include "platform/window/resize_edges.hpp"
#include "tests/support/fake_native_window.hpp"

namespace velmora::platform {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::FakeNativeWindow;

// An answer as text: "" for none, the value otherwise; a monitor by its name.
std::string text_of(const WindowValue& value) {
  // Numbers go through std::to_string, which prints a double with six decimals, so a scale of 1.25
  // is expected as "1.250000". A monitor without a name reads "?" and an absent one "none", which
  // keeps the two apart. A list of monitors is reduced to its length.
  return std::visit(
      base::Overloaded{
          [](std::monostate) { return std::string(); },
          [](bool on) { return std::string(on ? "true" : "false"); },
          [](double number) { return std::to_string(number); },
          [](const std::string& text) { return text; },
          [](const PhysicalSize& size) { return std::to_string(size.width) + "x" + std::to_string(size.height); },
          [](const PhysicalPosition& at) { return std::to_string(at.x) + "," + std::to_string(at.y); },
          [](const std::optional<Monitor>& monitor) { return monitor ? monitor->name.value_or("?") : "none"; },
          [](const std::vector<Monitor>& monitors) { return std::to_string(monitors.size()) + " monitors"; },
          [](Theme theme) { return std::string(theme == Theme::Dark ? "dark" : "light"); },
      },
      value);
}

// Builds the entry expected in the fake's call list. The switch appears as its enumerator's
// number, so the one with value 3 turned on gives "apply_switch:3:on".
std::string switch_call(WindowSwitch which, bool on) {
  return "apply_switch:" + std::to_string(static_cast<int>(which)) + (on ? ":on" : ":off");
}

// One command with the native calls and the answer it must lead to. The scale is device pixels per
// logical pixel, and native_unit says which of the two the fake counts in. An empty native_calls
// means that no call may be noted, and an empty answer means the command succeeds without a value.
struct CommandCase {
  const char* name;
  Unit native_unit;
  double scale;
  WindowCommand command;
  std::vector<std::string> native_calls;
  std::string answer;
};

// Each command reaches the native window as the one call it stands for, in the native window's own
// pixels, rounded once.
TEST(WindowCommands, CarriesEachCommandOutAsItsNativeCall) {
  // The sizes are picked to show conversion and rounding. 201x99 device pixels at scale 2 are
  // 100.5x49.5 logical ones and become 101x50, so halves round up here; 100x50 logical at scale
  // 1.5 becomes 150x75. A size of 0x-3 is raised to 1x1, while a position may be negative: -20
  // logical at scale 2 is -40. The inner and outer positions and sizes are not set in the loop, so
  // these rows rely on what a new FakeNativeWindow reports.
  const CommandCase cases[] = {
      {"title", Unit::Physical, 1, SetTitle{"Velmora"}, {"set_title:Velmora"}, ""},
      {"logical size on a logical window", Unit::Logical, 2, SetSize{{Unit::Logical, 100.4, 50}},
       {"set_client_size:100x50"}, ""},
      {"device size on a logical window", Unit::Logical, 2, SetSize{{Unit::Physical, 201, 99}},
       {"set_client_size:101x50"}, ""},
      {"logical size on a device window", Unit::Physical, 1.5, SetSize{{Unit::Logical, 100, 50}},
       {"set_client_size:150x75"}, ""},
      {"empty size", Unit::Physical, 1, SetSize{{Unit::Physical, 0, -3}}, {"set_client_size:1x1"}, ""},
      {"window position", Unit::Physical, 2, SetPosition{Moved::Window, {Unit::Logical, 10, -20}},
       {"move_to:20,-40"}, ""},
      {"pointer position", Unit::Logical, 2, SetPosition{Moved::Pointer, {Unit::Physical, 31, 40}},
       {"move_pointer:16,20"}, ""},
      {"critical attention", Unit::Physical, 1, RequestAttention{AttentionKind::Critical},
       {"request_attention:critical"}, ""},
      {"no attention", Unit::Physical, 1, RequestAttention{}, {"request_attention:none"}, ""},
      {"icon", Unit::Physical, 1, SetIcon{{std::vector<std::uint8_t>(16), 2, 2}}, {"set_icon:2x2"}, ""},
      {"cursor", Unit::Physical, 1, SetCursorIcon{CursorIcon::Hand}, {"apply_cursor"}, ""},
      {"centre", Unit::Physical, 1, WindowAction::Center, {"center"}, ""},
      {"maximize", Unit::Physical, 1, WindowAction::Maximize, {"maximize"}, ""},
      {"unmaximize", Unit::Physical, 1, WindowAction::Unmaximize, {"unmaximize"}, ""},
      {"minimize", Unit::Physical, 1, WindowAction::Minimize, {"minimize"}, ""},
      {"unminimize", Unit::Physical, 1, WindowAction::Unminimize, {"unminimize"}, ""},
      {"show", Unit::Physical, 1, WindowAction::Show, {"show"}, ""},
      {"hide", Unit::Physical, 1, WindowAction::Hide, {"hide"}, ""},
      {"close", Unit::Physical, 1, WindowAction::Close, {"close"}, ""},
      {"focus", Unit::Physical, 1, WindowAction::SetFocus, {"set_focus"}, ""},
      {"drag", Unit::Physical, 1, WindowAction::StartDragging, {"begin_system_move"}, ""},
      {"print", Unit::Physical, 1, WindowAction::Print, {"print"}, ""},
      {"scale", Unit::Physical, 1.25, WindowQuery::ScaleFactor, {}, "1.250000"},
      {"inner position", Unit::Physical, 1, WindowQuery::InnerPosition, {}, "1,2"},
      {"outer position", Unit::Physical, 1, WindowQuery::OuterPosition, {}, "3,4"},
      {"inner size", Unit::Physical, 1, WindowQuery::InnerSize, {}, "640x480"},
      {"outer size", Unit::Physical, 1, WindowQuery::OuterSize, {}, "650x510"},
      {"visible", Unit::Physical, 1, WindowQuery::IsVisible, {}, "true"},
      {"title asked", Unit::Physical, 1, WindowQuery::Title, {}, "a title"},
      {"current monitor", Unit::Physical, 1, WindowQuery::CurrentMonitor, {}, "screen"},
      {"monitors", Unit::Physical, 1, WindowQuery::AvailableMonitors, {}, "1 monitors"},
      {"system theme", Unit::Physical, 1, WindowQuery::Theme, {"system_prefers_dark"}, "dark"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    FakeNativeWindow native;
    native.unit = test.native_unit;
    native.scale_factor = test.scale;
    // The title, the dark preference and the monitor set here are what the "title asked", "system
    // theme", "current monitor" and "monitors" rows expect back. They are set for each row,
    // including those that ask nothing.
    native.window_title = "a title";
    native.prefers_dark = true;
    native.monitor = Monitor{"screen", {1920, 1080}, {0, 0}, 1};
    WindowCommands commands(native, WindowState{});
    const auto answer = commands.perform(test.command);
    // Must stop the test on a refusal, since the next check dereferences the answer. The refusal's
    // text is printed with the failure.
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(text_of(*answer), test.answer);
    // Compares the whole list in order, so an extra or repeated native call fails as much as a
    // missing one. For most questions the expected list is empty.
    EXPECT_THAT(native.calls, ElementsAreArray(test.native_calls));
  }
}

// Ties a switch to the place where its value is kept. The table has three kinds of row: a field
// with a question, a field without a question, and neither, where the native call is the only
// thing to check.
struct SwitchCase {
  WindowSwitch which;
  // The state's field the switch turns; null for a switch only the window system keeps.
  bool WindowState::*field;
  // The question that reads the switch back from the state; none when the window system answers it.
  std::optional<WindowQuery> query;
};

// A switch is kept in the state before the native window follows it, and read back from the state.
TEST(WindowCommands, KeepsEachSwitchAndHandsItToTheNativeWindow) {
  const SwitchCase cases[] = {
      {WindowSwitch::Resizable, &WindowState::resizable, WindowQuery::IsResizable},
      {WindowSwitch::Maximizable, &WindowState::maximizable, WindowQuery::IsMaximizable},
      {WindowSwitch::Minimizable, &WindowState::minimizable, WindowQuery::IsMinimizable},
      {WindowSwitch::Closable, &WindowState::closable, WindowQuery::IsClosable},
      {WindowSwitch::Decorations, &WindowState::decorated, WindowQuery::IsDecorated},
      {WindowSwitch::AlwaysOnTop, &WindowState::always_on_top, std::nullopt},
      {WindowSwitch::SkipTaskbar, &WindowState::skip_taskbar, std::nullopt},
      {WindowSwitch::CursorVisible, &WindowState::cursor_visible, std::nullopt},
      {WindowSwitch::ContentProtected, nullptr, std::nullopt},
      {WindowSwitch::Fullscreen, nullptr, std::nullopt},
      {WindowSwitch::CursorGrab, nullptr, std::nullopt},
      {WindowSwitch::IgnoreCursorEvents, nullptr, std::nullopt},
  };
  for (const auto& test : cases) {
    for (const bool on : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(test.which)) + (on ? " on" : " off"));
      FakeNativeWindow native;
      WindowState start;
      // Starts the field at the opposite value, so that a command which left the state alone would
      // be caught: turning a switch on begins from false, turning it off from true.
      if (test.field) start.*test.field = !on;
      WindowCommands commands(native, start);
      ASSERT_TRUE(commands.perform(SetSwitch{test.which, on}).has_value());
      // Checked before the switch is read back, so the list can hold only what SetSwitch itself
      // caused.
      EXPECT_THAT(native.calls, ElementsAre(switch_call(test.which, on)));
      if (test.field) {
        EXPECT_EQ(commands.state().*test.field, on);
      }
      if (test.query) {
        // Asks through perform, the way a caller would, which also checks that the question is
        // wired to the same field as the switch.
        EXPECT_EQ(text_of(*commands.perform(*test.query)), on ? "true" : "false");
      }
    }
  }
}

// A limit to set and the limits expected afterwards. Only the pair on the side named by
// bound.which is compared with expected; the other side is checked against the values the test
// starts from.
struct BoundCase {
  const char* name;
  Unit native_unit;
  double scale;
  SetSizeBound bound;
  SizeBounds expected;
};

// Limits are kept in logical pixels, as the native window was given them: rounded to its own pixels
// first.
TEST(WindowCommands, KeepsSizeBoundsInLogicalPixels) {
  // 301 device pixels at scale 2 stay whole on a device window and are kept as 150.5 logical. On a
  // logical window 150.5 is first rounded to 151, and 151 is what is kept. The 100.2 logical at
  // scale 1.5 is 150.3 device pixels, rounded to 150, which gives back 100. The last row takes the
  // upper limit away.
  const BoundCase cases[] = {
      {"device least on a device window", Unit::Physical, 2, {SizeBound::Min, SizeArgument{Unit::Physical, 301, 100}},
       {150.5, 50, std::nullopt, std::nullopt}},
      {"device least on a logical window", Unit::Logical, 2, {SizeBound::Min, SizeArgument{Unit::Physical, 301, 100}},
       {151, 50, std::nullopt, std::nullopt}},
      {"logical most on a device window", Unit::Physical, 1.5, {SizeBound::Max, SizeArgument{Unit::Logical, 100.2, 40}},
       {std::nullopt, std::nullopt, 100, 40}},
      {"no most", Unit::Physical, 1, {SizeBound::Max, std::nullopt}, {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    FakeNativeWindow native;
    native.unit = test.native_unit;
    native.scale_factor = test.scale;
    WindowState start;
    // The upper limit begins at 999 for two reasons: setting a lower limit must leave it there,
    // and the row without a value must be seen to clear it.
    start.bounds.max_width = 999;
    start.bounds.max_height = 999;
    WindowCommands commands(native, start);
    ASSERT_TRUE(commands.perform(test.bound).has_value());
    // This call carries no numbers, so the limits themselves have to be checked in the state.
    EXPECT_THAT(native.calls, ElementsAre("apply_size_bounds"));
    const SizeBounds& kept = commands.state().bounds;
    if (test.bound.which == SizeBound::Min) {
      EXPECT_EQ(kept.min_width, test.expected.min_width);
      EXPECT_EQ(kept.min_height, test.expected.min_height);
      // The two sides are independent: setting the lower limit leaves the upper one in place, and
      // the other branch checks that an unset lower limit stays unset.
      EXPECT_EQ(kept.max_width, 999);
    } else {
      EXPECT_EQ(kept.max_width, test.expected.max_width);
      EXPECT_EQ(kept.max_height, test.expected.max_height);
      EXPECT_EQ(kept.min_width, std::nullopt);
    }
  }
}

// Both toggles are WindowAction values, so they can be passed to perform, but it answers them with
// not_an_operation. The empty call list shows that the refusal comes before the native window is
// touched.
TEST(WindowCommands, RefusesWhatIsNotAnOperationWithoutANativeCall) {
  for (const WindowAction toggle : {WindowAction::ToggleMaximize, WindowAction::ToggleMaximizeIfResizable}) {
    FakeNativeWindow native;
    WindowCommands commands(native, WindowState{});
    const auto answer = commands.perform(toggle);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), not_an_operation);
    EXPECT_THAT(native.calls, IsEmpty());
  }
}

// A Wayland client cannot choose where its top-level window stands, so centring is refused with
// cannot_place. The decision rests on the window system the fake reports, which is why it is set
// before the command.
TEST(WindowCommands, RefusesWhatTheWindowSystemDoesNotAllowWithoutANativeCall) {
  FakeNativeWindow native;
  native.system = WindowSystem::Wayland;
  WindowCommands commands(native, WindowState{});
  const auto answer = commands.perform(WindowAction::Center);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), cannot_place);
  EXPECT_THAT(native.calls, IsEmpty());
}

// A drag follows the pointer, so the command depends on the fake's has_pointer. The refusal is
// compared as a whole text; changing its wording means changing this test.
TEST(WindowCommands, RefusesADragWithoutAPointer) {
  FakeNativeWindow native;
  native.has_pointer = false;
  WindowCommands commands(native, WindowState{});
  const auto answer = commands.perform(WindowAction::StartDragging);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "there is no pointer to drag the window with");
}

// The record's theme stands without asking the system; without one the system's is the answer.
TEST(WindowCommands, AnswersTheRecordsThemeBeforeTheSystems) {
  struct ThemeCase {
    std::optional<std::string> record;
    bool system_dark;
    std::string answer;
    std::vector<std::string> native_calls;
  };
  // In the first two rows the record and the system disagree, so an answer taken from the wrong
  // one would show. Those rows also expect no native call, while the rows without a record expect
  // exactly one question to the system.
  const ThemeCase cases[] = {
      {"Dark", false, "dark", {}},
      {"Light", true, "light", {}},
      {std::nullopt, true, "dark", {"system_prefers_dark"}},
      {std::nullopt, false, "light", {"system_prefers_dark"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.record.value_or("none"));
    FakeNativeWindow native;
    native.prefers_dark = test.system_dark;
    config::WindowConfig record;
    record.theme = test.record;
    WindowCommands commands(native, WindowState::from_record(record));
    EXPECT_EQ(text_of(*commands.perform(WindowQuery::Theme)), test.answer);
    EXPECT_THAT(native.calls, ElementsAreArray(test.native_calls));
  }
}

// The cursor over each edge and corner of the border points the way a drag there resizes.
TEST(WindowCommands, ShowsTheResizeCursorOfEachEdge) {
  const std::pair<ResizeEdge, CursorIcon> cases[] = {
      {ResizeEdge::North, CursorIcon::NResize},      {ResizeEdge::South, CursorIcon::SResize},
      {ResizeEdge::East, CursorIcon::EResize},       {ResizeEdge::West, CursorIcon::WResize},
      {ResizeEdge::NorthEast, CursorIcon::NeResize}, {ResizeEdge::NorthWest, CursorIcon::NwResize},
      {ResizeEdge::SouthEast, CursorIcon::SeResize}, {ResizeEdge::SouthWest, CursorIcon::SwResize},
  };
  // Stops the build when the number of rows and resize_edge_count differ, so an edge added to that
  // count cannot be left without an expected cursor.
  static_assert(std::size(cases) == resize_edge_count);
  for (const auto& [edge, cursor] : cases) {
    FakeNativeWindow native;
    WindowCommands commands(native, WindowState{});
    commands.show_resize_cursor(edge);
    // The cursor is noted as its enumerator's number, which the expected text has to be built from
    // as well.
    EXPECT_THAT(native.calls, ElementsAre("show_cursor:" + std::to_string(static_cast<int>(cursor))));
  }
}

// shown_cursor combines two fields: the chosen cursor and whether it is visible. Once
// cursor_visible is false the result is nullopt, even though a cursor is still chosen.
TEST(WindowCommands, HidesThePagesCursorWhileItIsSwitchedOff) {
  WindowState state;
  state.cursor = CursorIcon::Text;
  EXPECT_EQ(state.shown_cursor(), CursorIcon::Text);
  state.cursor_visible = false;
  EXPECT_EQ(state.shown_cursor(), std::nullopt);
}

// Checks the copy from a configuration record into the state, without a native window. Just one
// bound of each pair is given, so that a bound missing from the record is seen to stay unset
// rather than turn into a number.
TEST(WindowState, StartsFromTheRecord) {
  config::WindowConfig record;
  record.decorations = false;
  record.resizable = false;
  record.maximizable = false;
  record.minimizable = false;
  record.closable = false;
  record.always_on_top = true;
  record.skip_taskbar = true;
  record.min_width = 200;
  record.max_height = 900;
  const WindowState state = WindowState::from_record(record);
  // The five fields are joined with "or", so one that is still true fails the check. The failure
  // does not name the field; look at them one by one when it does.
  EXPECT_FALSE(state.decorated || state.resizable || state.maximizable || state.minimizable || state.closable);
  EXPECT_TRUE(state.always_on_top && state.skip_taskbar);
  EXPECT_EQ(state.bounds.min_width, 200);
  EXPECT_EQ(state.bounds.min_height, std::nullopt);
  EXPECT_EQ(state.bounds.max_height, 900);
}

}  // namespace
}  // namespace velmora::platform
