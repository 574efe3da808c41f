#include "platform/log.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "base/limits.hpp"

namespace velmora::platform {

namespace {
constexpr const char* left_out_note = " ({} more like this left out)";
}

std::optional<std::size_t> LineLimiter::admit(std::string_view kind, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto it = kinds_.find(kind);
  if (it == kinds_.end()) it = kinds_.emplace(std::string(kind), Window{now}).first;
  Window& window = it->second;
  if (now - window.start >= limits::log_window) {
    window.start = now;
    window.written = 0;
  }
  if (window.written == limits::log_lines_per_window) {
    ++window.left_out;
    return std::nullopt;
  }
  ++window.written;
  const std::size_t left_out = window.left_out;
  window.left_out = 0;
  return left_out;
}

void LineLimiter::reset() {
  std::lock_guard lock(mutex_);
  kinds_.clear();
}

LineLimiter& log_limiter() {
  static LineLimiter limiter;
  return limiter;
}

void log_line(std::string_view kind, std::string_view line) {
  const auto left_out = log_limiter().admit(kind, LineLimiter::Clock::now());
  if (!left_out) return;
  // One write per line, so that lines from other threads never interleave inside it.
  std::string text(line);
  if (*left_out > 0) text += fmt::format(left_out_note, *left_out);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
  // The C runtime of Windows buffers standard error when it is a pipe or a file: a line not flushed
  // would be lost to a kill or a crash.
  std::fflush(stderr);
}

}  // namespace velmora::platform
