/*
 * Compares a window's script backlog with two bounds before a text is sent, and counts and reports
 * the texts it turns away.
 */
#include "bridge/droppable_scripts.hpp"

#include <fmt/format.h>

#include "base/limits.hpp"
#include "base/page_text.hpp"

namespace velmora::bridge {

namespace {
constexpr const char* dropped_line = "window `{}` is behind with its scripts: {} refusal(s) dropped";
}  // namespace

DroppableScripts::DroppableScripts(Clock clock, Report report) : clock_(std::move(clock)), report_(std::move(report)) {}

bool DroppableScripts::admits(const platform::Window& window, std::size_t bytes) {
  const platform::ScriptBacklog backlog = window.script_backlog();
  // Both bounds must hold: the queue may not yet be full, and the bytes may reach the limit
  // exactly.
  if (backlog.scripts < limits::max_queued_scripts && backlog.bytes + bytes <= limits::max_queued_script_bytes) {
    return true;
  }
  Drops& drops = drops_[window.label()];
  ++drops.unreported;
  const auto now = clock_();
  // The first drop is reported at once as 1; if five more fall within the interval, the next drop
  // after it reports 6.
  if (!drops.last_report || now - *drops.last_report >= limits::dropped_script_report_interval) {
    report_(fmt::format(dropped_line, log_text(window.label()), drops.unreported));
    drops.unreported = 0;
    drops.last_report = now;
  }
  return false;
}

void DroppableScripts::forget(const std::string& window_label) { drops_.erase(window_label); }

}  // namespace velmora::bridge
