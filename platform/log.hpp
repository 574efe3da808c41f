#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::platform {

// Decides which lines of one kind are written: at most limits::log_lines_per_window lines per
// limits::log_window. The clock is the caller's, so that the rule reads the same in tests.
class LineLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  // Whether a line of this kind may be written now; when it may, also how many lines of the kind were
  // left out since the last one written. Any thread.
  std::optional<std::size_t> admit(std::string_view kind, Clock::time_point now);
  // Forgets every kind, as at start.
  void reset();

 private:
  struct Window {
    Clock::time_point start;
    std::size_t written = 0;
    std::size_t left_out = 0;
  };
  std::mutex mutex_;
  std::map<std::string, Window, std::less<>> kinds_;
};

// The limiter behind log_line. Tests that read what log_line writes reset it first.
LineLimiter& log_limiter();

// Writes one line that may carry page text to standard error, within the limit of its kind. Page text
// in `line` must have gone through log_text. Any thread.
void log_line(std::string_view kind, std::string_view line);

}  // namespace velmora::platform
