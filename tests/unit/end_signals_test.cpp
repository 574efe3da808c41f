#include <gtest/gtest.h>

#include <array>
#include <csignal>

#include "platform/gtk/signals.hpp"

namespace velmora {
namespace {

constexpr std::array<int, 3> end_signals = {SIGINT, SIGTERM, SIGHUP};

// Runs the default main context until `done` holds, as the client's loop would, for a second at most.
template <typename Done>
void dispatch_until(Done done) {
  const gint64 deadline = g_get_monotonic_time() + G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
}

bool has_default_action(int number) {
  struct sigaction action {};
  sigaction(number, nullptr, &action);
  return action.sa_handler == SIG_DFL;
}

TEST(EndSignals, EachEndSignalEndsOnceOnTheLoopAndGivesAllThreeTheirDefaultActionBack) {
  for (const int number : end_signals) {
    SCOPED_TRACE(number);
    int ends = 0;
    platform::gtk::EndSignals signals([&] { ++ends; });
    for (const int other : end_signals) EXPECT_FALSE(has_default_action(other));
    std::raise(number);
    dispatch_until([&] { return ends > 0; });
    EXPECT_EQ(ends, 1);
    for (const int other : end_signals) EXPECT_TRUE(has_default_action(other));
  }
}

TEST(EndSignalsDeathTest, ASecondSignalDuringTheShutdownEndsTheProcessAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int number : end_signals) {
    SCOPED_TRACE(number);
    EXPECT_EXIT(
        {
          bool ending = false;
          platform::gtk::EndSignals signals([&] { ending = true; });
          std::raise(SIGTERM);
          dispatch_until([&] { return ending; });
          // A shutdown that hangs here is cut short by the next signal.
          std::raise(number);
          std::_Exit(0);
        },
        testing::KilledBySignal(number), "");
  }
}

}  // namespace
}  // namespace velmora
