#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <tl/expected.hpp>

#include "bridge/scripts.hpp"
#include "config/app_config.hpp"
#include "platform/shell.hpp"

namespace velmora::bridge {

// Window event names, as pages listen for them.
namespace event_names {
inline constexpr const char* resize = "appshell://resize";
inline constexpr const char* move = "appshell://move";
inline constexpr const char* close_requested = "appshell://close-requested";
inline constexpr const char* destroyed = "appshell://destroyed";
inline constexpr const char* focus = "appshell://focus";
inline constexpr const char* blur = "appshell://blur";
inline constexpr const char* scale_change = "appshell://scale-change";
inline constexpr const char* theme_changed = "appshell://theme-changed";
inline constexpr const char* window_created = "appshell://window-created";
}  // namespace event_names

// Pushes events into pages and keeps, per window, the listeners its page registered through the
// shell, so that window events reach only the pages that listen for them. Events and listener scripts
// reach only pages that may use the bridge in their window at the moment the script is handed over, so
// that a page a window moved on to hears nothing meant for the page before. Any thread.
class EventHub {
 public:
  EventHub(platform::Shell& shell, DeliveryNames names, const std::vector<config::RemoteAccessEntry>& entries);

  const DeliveryNames& names() const { return names_; }

  // Runs the listen script in the window's page and records the listener; returns its id, or the refusal
  // when the window's pages keep as many listeners as the bound allows.
  tl::expected<std::uint32_t, std::string> listen(platform::Window& window, const std::string& event,
                       const std::optional<std::string>& window_label, std::uint64_t handler);
  // Runs the unlisten script in the window's page and forgets the listener.
  void unlisten(platform::Window& window, const std::string& event, std::uint32_t listener_id);

  // An event for pages: to the window labelled `target`, or to every window when there is none.
  void emit(const std::string& event, const std::optional<std::string>& source_label, const std::string& payload_json,
            const std::optional<std::string>& target = std::nullopt);
  // A window event: to every window whose page listens under no label or under the source's label.
  void emit_window_event(const std::string& source_label, const std::string& event, const std::string& payload_json);

  // Whether the window's own page listens for close requests under the window's own label.
  bool keeps_open_on_close(const std::string& label);
  // After a window is gone: tells its listeners, forgets its registry and updates every page's window list.
  void window_destroyed(const std::string& label);
  // After the page of a window has gone (another document replaced it, or its process died): forgets
  // the listeners that page registered, so that none of them keeps the window open any longer.
  void page_gone(const std::string& label);
  // After a page created a window: updates every page's window list and announces the new window.
  void window_created(const std::string& label);

 private:
  using Key = std::pair<std::optional<std::string>, std::string>;
  using Registry = std::map<Key, std::set<std::uint32_t>>;
  bool listens(const std::string& window, const Key& key);

  platform::Shell& shell_;
  const DeliveryNames names_;
  const platform::ScriptGate may_listen_;
  std::mutex mutex_;
  std::map<std::string, Registry> registries_;
};

// A random unsigned 32-bit number for listener ids.
std::uint32_t random_u32();

}  // namespace velmora::bridge
