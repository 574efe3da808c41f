#include "platform/gtk/signals.hpp"

#include <glib-unix.h>

#include <array>
#include <csignal>

namespace velmora::platform::gtk {

namespace {
constexpr std::array<int, 3> end_signals = {SIGINT, SIGTERM, SIGHUP};
}

EndSignals::EndSignals(std::function<void()> on_end) : on_end_(std::move(on_end)) {
  for (const int signal : end_signals) sources_.push_back(g_unix_signal_add(signal, &EndSignals::on_signal, this));
}

EndSignals::~EndSignals() { release(); }

void EndSignals::release() {
  for (const guint source : sources_) g_source_remove(source);
  sources_.clear();
  // GLib gives a signal its default action back once no source watches it; set here as well, so that
  // it holds from this moment on and not only once the removed sources are finalized.
  for (const int signal : end_signals) std::signal(signal, SIG_DFL);
}

gboolean EndSignals::on_signal(gpointer self) {
  auto* signals = static_cast<EndSignals*>(self);
  // This source is removed with the others; its handler must not run again.
  signals->release();
  signals->on_end_();
  return G_SOURCE_REMOVE;
}

}  // namespace velmora::platform::gtk
