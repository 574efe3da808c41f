/*
 * Checks how a window's configured size and minimum are cut down to a monitor's work area. A table
 * of areas and expected results drives one parameterised test, which fits the same window to each
 * area and compares size, minimum and cut flag. A separate test covers a window that has no
 * minimum.
 */
#include "platform/gtk/work_area_fit.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace velmora {
namespace {

using platform::gtk::fit_to_work_area;

struct FitCase {
  const char* name;
  int area_width;
  int area_height;
  double width, height;
  std::optional<double> min_width, min_height;
  bool cut;
};

std::ostream& operator<<(std::ostream& out, const FitCase& c) { return out << c.name; }

class WorkAreaFit : public ::testing::TestWithParam<FitCase> {};

// Main is configured 1400x800, at least 1400x600; the splash 600x300 and no smaller.
config::WindowConfig window(double width, double height, std::optional<double> min_width,
                            std::optional<double> min_height) {
  config::WindowConfig record;
  record.width = width;
  record.height = height;
  record.min_width = min_width;
  record.min_height = min_height;
  return record;
}

TEST_P(WorkAreaFit, CutsSizeAndMinimumToTheWorkAreaOnlyWhereLarger) {
  const FitCase& c = GetParam();
  const auto main_fit = fit_to_work_area(window(1400, 800, 1400, 600), c.area_width, c.area_height);
  EXPECT_EQ(main_fit.width, c.width);
  EXPECT_EQ(main_fit.height, c.height);
  EXPECT_EQ(main_fit.min_width, c.min_width);
  EXPECT_EQ(main_fit.min_height, c.min_height);
  EXPECT_EQ(main_fit.cut, c.cut);
}

// In the 1366x728 row both 1400 widths drop to 1366 and the height 800 to 728, but the minimum
// height stays 600 because it already fits. An area of exactly the window's size cuts nothing.
const FitCase fit_cases[] = {
    {"full_hd_keeps_everything", 1920, 1040, 1400, 800, 1400, 600, false},
    {"exact_fit_keeps_everything", 1400, 800, 1400, 800, 1400, 600, false},
    {"laptop_cuts_width_and_height", 1366, 728, 1366, 728, 1366, 600, true},
    {"scale_two_cuts_to_logical_pixels", 1280, 700, 1280, 700, 1280, 600, true},
    {"tiny_area_cuts_the_minimum_too", 800, 500, 800, 500, 800, 500, true},
    {"only_height_short", 1920, 700, 1400, 700, 1400, 600, true},
    {"no_monitor_cuts_nothing", 0, 0, 1400, 800, 1400, 600, false},
};

// Row names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Main, WorkAreaFit, ::testing::ValuesIn(fit_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the height is too large here, 900 against 728, and one cut side is enough to set the flag.
TEST(WorkAreaFit, WindowWithoutMinimumGetsNone) {
  const auto fitted = fit_to_work_area(window(1000, 900, std::nullopt, std::nullopt), 1366, 728);
  EXPECT_EQ(fitted.width, 1000);
  EXPECT_EQ(fitted.height, 728);
  EXPECT_FALSE(fitted.min_width);
  EXPECT_FALSE(fitted.min_height);
  EXPECT_TRUE(fitted.cut);
}

}  // namespace
}  // namespace velmora
