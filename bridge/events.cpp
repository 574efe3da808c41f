#include "bridge/events.hpp"

#include <random>

#include <nlohmann/json.hpp>

namespace velmora::bridge {

std::uint32_t random_u32() {
  thread_local std::mt19937 generator{std::random_device{}()};
  return static_cast<std::uint32_t>(generator());
}

EventHub::EventHub(platform::Shell& shell, DeliveryNames names) : shell_(shell), names_(std::move(names)) {}

std::uint32_t EventHub::listen(platform::Window& window, const std::string& event,
                               const std::optional<std::string>& window_label, std::uint64_t handler) {
  const std::uint32_t id = random_u32();
  window.run_script(listen_script(names_, event, window_label, id, handler));
  std::lock_guard lock(mutex_);
  registries_[window.label()][{window_label, event}].insert(id);
  return id;
}

void EventHub::unlisten(platform::Window& window, const std::string& event, std::uint32_t listener_id) {
  window.run_script(unlisten_script(names_, event, listener_id));
  std::lock_guard lock(mutex_);
  auto registry = registries_.find(window.label());
  if (registry == registries_.end()) return;
  for (auto it = registry->second.begin(); it != registry->second.end();) {
    if (it->first.second == event) it->second.erase(listener_id);
    it = it->second.empty() ? registry->second.erase(it) : std::next(it);
  }
}

void EventHub::emit(const std::string& event, const std::optional<std::string>& source_label,
                    const std::string& payload_json, const std::optional<std::string>& target) {
  const std::string script = emit_script(names_, event, source_label, payload_json);
  for (const auto& window : shell_.windows()) {
    if (!target || window->label() == *target) window->run_script(script);
  }
}

bool EventHub::listens(const std::string& window, const Key& key) {
  const auto registry = registries_.find(window);
  if (registry == registries_.end()) return false;
  const auto entry = registry->second.find(key);
  return entry != registry->second.end() && !entry->second.empty();
}

void EventHub::emit_window_event(const std::string& source_label, const std::string& event,
                                 const std::string& payload_json) {
  std::string script;
  for (const auto& window : shell_.windows()) {
    bool selected = false;
    {
      std::lock_guard lock(mutex_);
      selected = listens(window->label(), {std::nullopt, event}) || listens(window->label(), {source_label, event});
    }
    if (!selected) continue;
    if (script.empty()) script = emit_script(names_, event, source_label, payload_json);
    window->run_script(script);
  }
}

bool EventHub::keeps_open_on_close(const std::string& label) {
  std::lock_guard lock(mutex_);
  return listens(label, {label, event_names::close_requested});
}

void EventHub::page_gone(const std::string& label) {
  std::lock_guard lock(mutex_);
  registries_.erase(label);
}

void EventHub::window_destroyed(const std::string& label) {
  emit_window_event(label, event_names::destroyed, "null");
  {
    std::lock_guard lock(mutex_);
    registries_.erase(label);
  }
  const std::string script = remove_window_script(label);
  for (const auto& window : shell_.windows()) {
    if (window->label() != label) window->run_script(script);
  }
}

void EventHub::window_created(const std::string& label) {
  const auto windows = shell_.windows();
  std::vector<std::string> labels;
  for (const auto& window : windows) labels.push_back(window->label());
  const std::string list = set_windows_script(labels);
  for (const auto& window : windows) window->run_script(list);
  const std::string payload = nlohmann::json({{"label", label}}).dump();
  const std::string announce = emit_script(names_, event_names::window_created, std::nullopt, payload);
  for (const auto& window : windows) {
    if (window->label() != label) window->run_script(announce);
  }
}

}  // namespace velmora::bridge
