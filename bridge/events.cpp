/*
 * Keeps, per window label, which listener ids are registered for which event and source window,
 * and turns events into scripts run in the pages. A page's listen or unlisten changes both this
 * registry and the page itself. Window events consult the registry and skip windows without a
 * matching listener, while emit hands its script to each targeted window without looking. One
 * mutex guards the registry; it is released before a script is handed to a window.
 */
#include "bridge/events.hpp"

#include <random>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/limits.hpp"
#include "bridge/remote_access.hpp"

namespace velmora::bridge {

namespace {
constexpr const char* too_many_listeners = "too many listeners: a window keeps at most {}";
}  // namespace

std::uint32_t random_u32() {
  // One generator per thread, each seeded on its own, so that concurrent listens draw ids without
  // sharing state.
  thread_local std::mt19937 generator{std::random_device{}()};
  return static_cast<std::uint32_t>(generator());
}

EventHub::EventHub(platform::Shell& shell, DeliveryNames names, const std::vector<config::RemoteAccessEntry>& entries)
    : shell_(shell), names_(std::move(names)), may_listen_([&entries](const platform::Window& window) {
        // The entries are captured by reference and must outlive the hub. The rule reads the
        // window's page origin when it is called, so it judges the page shown at that moment.
        return may_use_bridge(entries, window.label(), window.page_origin());
      }) {}

tl::expected<std::uint32_t, std::string> EventHub::listen(platform::Window& window, const std::string& event,
                                                          const std::optional<std::string>& window_label,
                                                          std::uint64_t handler) {
  // The place is counted and taken under one lock, so that listens racing on the pool cannot pass the bound.
  std::unique_lock lock(mutex_);
  Registry& registry = registries_[window.label()];
  std::size_t listeners = 0;
  // The bound covers the window's listeners for all events and sources together, not each event
  // apart.
  for (const auto& [key, ids] : registry) listeners += ids.size();
  if (listeners >= limits::max_listeners_per_window) {
    return tl::unexpected(fmt::format(too_many_listeners, limits::max_listeners_per_window));
  }
  const std::uint32_t id = random_u32();
  // Recorded before the script is handed over, so that a window event emitted from here on already
  // counts this listener.
  registry[{window_label, event}].insert(id);
  lock.unlock();
  window.run_script(std::make_shared<const std::string>(listen_script(names_, event, window_label, id, handler)),
                    may_listen_);
  return id;
}

void EventHub::unlisten(platform::Window& window, const std::string& event, std::uint32_t listener_id) {
  window.run_script(std::make_shared<const std::string>(unlisten_script(names_, event, listener_id)), may_listen_);
  std::lock_guard lock(mutex_);
  auto registry = registries_.find(window.label());
  if (registry == registries_.end()) return;
  for (auto it = registry->second.begin(); it != registry->second.end();) {
    // The caller gives no source label, so the id is removed under every key of this event,
    // whichever source it was registered for.
    if (it->first.second == event) it->second.erase(listener_id);
    // Emptied keys are removed during the walk; erase returns the next valid iterator, which the
    // loop must continue from.
    it = it->second.empty() ? registry->second.erase(it) : std::next(it);
  }
}

void EventHub::emit(const std::string& event, const std::optional<std::string>& source_label,
                    const std::string& payload_json, const std::optional<std::string>& target) {
  const auto script = std::make_shared<const std::string>(emit_script(names_, event, source_label, payload_json));
  // Without a target the script goes to all windows, and the windows share one copy of the text.
  for (const auto& window : shell_.windows()) {
    if (!target || window->label() == *target) window->run_script(script, may_listen_);
  }
}

// Reads the registry without locking, so the caller must hold the mutex.
bool EventHub::listens(const std::string& window, const Key& key) {
  const auto registry = registries_.find(window);
  if (registry == registries_.end()) return false;
  const auto entry = registry->second.find(key);
  return entry != registry->second.end() && !entry->second.empty();
}

void EventHub::emit_window_event(const std::string& source_label, const std::string& event,
                                 const std::string& payload_json) {
  // Built only when the first listening window is found, then shared; an event nobody listens for,
  // as during a resize, costs no script.
  platform::Script script;
  for (const auto& window : shell_.windows()) {
    bool selected = false;
    {
      std::lock_guard lock(mutex_);
      // A listener hears the event if it named no source window or named exactly this one.
      selected = listens(window->label(), {std::nullopt, event}) || listens(window->label(), {source_label, event});
    }
    if (!selected) continue;
    if (!script) script = std::make_shared<const std::string>(emit_script(names_, event, source_label, payload_json));
    window->run_script(script, may_listen_);
  }
}

bool EventHub::keeps_open_on_close(const std::string& label) {
  std::lock_guard lock(mutex_);
  // Only a listener the window registered for its own label counts; one without a source label
  // receives the event but does not keep the window open.
  return listens(label, {label, event_names::close_requested});
}

void EventHub::page_gone(const std::string& label) {
  std::lock_guard lock(mutex_);
  registries_.erase(label);
}

void EventHub::window_destroyed(const std::string& label) {
  // Emitted before the registrations are erased, and outside the lock, which emit_window_event
  // takes itself.
  emit_window_event(label, event_names::destroyed, "null");
  {
    std::lock_guard lock(mutex_);
    registries_.erase(label);
  }
  const auto script = std::make_shared<const std::string>(remove_window_script(label));
  for (const auto& window : shell_.windows()) {
    // Sent without the listening rule, as is the window list on creation, so pages that may not
    // use the bridge get it too.
    if (window->label() != label) window->run_script(script);
  }
}

void EventHub::window_created(const std::string& label) {
  const auto windows = shell_.windows();
  std::vector<std::string> labels;
  for (const auto& window : windows) labels.push_back(window->label());
  const auto list = std::make_shared<const std::string>(set_windows_script(labels));
  // The new window gets the list as well, since its own scripts may have been built before it was
  // among the live windows.
  for (const auto& window : windows) window->run_script(list);
  const std::string payload = nlohmann::json({{"label", label}}).dump();
  const auto announce =
      std::make_shared<const std::string>(emit_script(names_, event_names::window_created, std::nullopt, payload));
  for (const auto& window : windows) {
    // The new window is not told of its own creation; the others receive its label as
    // {"label":"..."}, with no source window.
    if (window->label() != label) window->run_script(announce, may_listen_);
  }
}

}  // namespace velmora::bridge
