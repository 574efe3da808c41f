/*
 * Takes each text a page posts, decides what the sending page may do, and hands the request to a
 * module, a plug-in refusal or the program's command handler. Pointer texts leave that path early
 * and go to the resize code. In the other direction, window events become JSON payloads that the
 * event hub pushes into the pages listening for them. Per-window state (listeners, requests in
 * flight, dropped refusals, waiting pointer moves) is keyed by the window's label, and the first
 * three are cleared when the window is destroyed.
 */
#include "bridge/bridge.hpp"

#include <fmt/format.h>

#include "base/limits.hpp"
#include "base/page_text.hpp"
#include "bridge/message.hpp"
#include "bridge/modules/dispatch.hpp"
#include "bridge/remote_access.hpp"
#include "bridge/resize.hpp"
#include "bridge/scripts.hpp"
#include "platform/log.hpp"

namespace velmora::bridge {

namespace {

constexpr std::string_view initialized_cmd = "__initialized";
constexpr std::string_view plugin_prefix = "plugin:";
constexpr const char* json_error = "JSON error: {}";
constexpr const char* not_allowed = "Not allowed by the scope";
constexpr const char* plugin_not_found = "plugin {} not found";
constexpr const char* too_many_requests = "too many requests in flight for this window";
constexpr std::string_view dropped_refusals_kind = "dropped refusals";

// The plug-in a "plugin:" command names: every "plugin:" removed, cut before the first "|". One pass
// from the left, so that a command of a million "plugin:" costs no more than any other of its length.
std::string plugin_name(std::string_view cmd) {
  // Removed pieces are not looked at again once joined: "plugin:plugin:fs|read" gives "fs", but
  // "plugplugin:in:x" gives "plugin:x", because the scan goes on after the match. Without a "|",
  // the whole remainder is the name.
  std::string name;
  for (std::size_t at = 0; at < cmd.size();) {
    const std::size_t found = cmd.find(plugin_prefix, at);
    name.append(cmd.substr(at, found == std::string_view::npos ? std::string_view::npos : found - at));
    if (found == std::string_view::npos) break;
    at = found + plugin_prefix.size();
  }
  return name.substr(0, name.find('|'));
}

std::string theme_name(bool dark) { return dark ? "dark" : "light"; }

}  // namespace

// The context and the shell are kept by reference, and the hub's listening rule refers to the
// context's remote access entries, so both must outlive the bridge.
Bridge::Bridge(const config::StartupContext& context, platform::Shell& shell, CommandHandler commands)
    : context_(context), shell_(shell), commands_(std::move(commands)),
      events_(shell, DeliveryNames::generate(), context.config.security.remote_access),
      in_flight_(limits::max_requests_in_flight, limits::max_request_bytes_in_flight),
      droppable_(std::chrono::steady_clock::now,
                 [](const std::string& line) { platform::log_line(dropped_refusals_kind, line); }) {}

std::vector<std::string> Bridge::document_scripts(const platform::Window& window) {
  std::vector<std::string> labels;
  // Until start-up is over the labels come from the configuration, so that an early window's page
  // also lists configured windows that do not exist yet.
  if (started_) {
    for (const auto& w : shell_.windows()) labels.push_back(w->label());
  } else {
    for (const auto& record : context_.config.windows) labels.push_back(record.label);
  }
  return injected_scripts(context_.config, events_.names(), labels, window.label());
}

void Bridge::handle_message(platform::Window& window, const platform::PageSender& sender,
                            std::optional<std::string_view> text) {
  // A missing text equals neither constant, so it falls through to route, which reports it as too
  // long.
  if (text == mouse_move_text) return coalesce_pointer_move(window);
  if (text == left_mouse_down_text) return handle_border_pointer(window, true);
  route(window, sender, text);
}

void Bridge::coalesce_pointer_move(platform::Window& window) {
  const std::string& label = window.label();
  // A label already in the set has a task queued that will handle the pointer for this move too,
  // so the move can be let go.
  if (!pending_moves_.insert(label).second) return;
  // The task holds the window weakly and copies the label: the window may be closed before the
  // main loop gets to it, and the queue must not keep it alive.
  std::weak_ptr<platform::Window> weak = shell_.find_window(label);
  const bool posted = shell_.post([this, weak, label] {
    // Erased first, whether or not the window still lives, so that the next move can queue a new
    // task.
    pending_moves_.erase(label);
    if (auto target = weak.lock(); target && target->alive()) handle_border_pointer(*target, false);
  });
  // Without this, a failed post would leave the label in the set and every later move of that
  // window would be ignored.
  if (!posted) pending_moves_.erase(label);
}

void Bridge::route(platform::Window& window, const platform::PageSender& sender,
                   std::optional<std::string_view> text) {
  // Access goes by the origin the engine gave the sending page, never by a reading of its address.
  const PageAccess access =
      page_access(context_.config.security.remote_access, window.label(), sender.origin, sender.url);
  // A refused page is answered from the envelope alone: nothing of the rest of its message is built.
  const bool refused = std::holds_alternative<RefusedPage>(access);
  // The starting value is the error for a text that never crossed over; it is replaced only when
  // there is a text to parse.
  tl::expected<BridgeMessage, std::string> message = tl::unexpected(too_long_message());
  if (text) message = refused ? parse_envelope(*text) : parse_message(*text);
  if (!message) {
    std::string script = console_error_script(fmt::format(json_error, message.error()));
    if (droppable_.admits(window, script.size())) window.run_script(std::move(script));
    return;
  }

  // Handled before a resolver exists, so the notice gets no answer and takes no place among the
  // requests in flight.
  if (message->cmd == initialized_cmd) {
    // No page-load hook is registered: the notice is read and dropped, whoever sent it.
    return;
  }

  // The request needs shared ownership of the window, which the lookup by label provides. The
  // identity check stops a window that has left the shell's list, or whose label now belongs to
  // another, from having its message answered elsewhere.
  auto self = shell_.find_window(window.label());
  if (!self || self.get() != &window) return;
  // The command is copied because the checks below still read it from the message; the payload is
  // moved, as nothing here needs it again.
  Request request{message->cmd, self, std::move(message->payload), Resolver(self, message->callback, message->error)};
  if (const auto* refused = std::get_if<RefusedPage>(&access)) {
    // A page the bridge does not serve is owed nothing: while its page is behind, its refusals are dropped.
    if (!droppable_.admits(window, refused->text.size())) return;
    return request.resolver.reject(refused->text);
  }
  // A local page may use everything; a listed page what its entry allows.
  const auto* listed = std::get_if<ListedPage>(&access);
  // The text is present here, since a missing one has already returned with the parse error. The
  // place is charged to the window with the full length of the message.
  auto place = in_flight_.take(window.label(), text->size());
  if (!place) return request.resolver.reject(too_many_requests);
  // The resolver takes over the place, so that a request answered later still counts after this
  // function returns.
  request.resolver.hold(std::move(*place));

  if (message->module) {
    // For a local page `listed` is null, which skips this check and the plug-in list below.
    if (listed && !listed->entry->enable_modules) return request.resolver.reject(not_allowed);
    modules::dispatch({context_, shell_, events_}, std::move(request), *message->module);
    return;
  }
  if (message->cmd.starts_with(plugin_prefix)) {
    const std::string name = plugin_name(message->cmd);
    if (listed) {
      const auto& plugins = listed->entry->plugins;
      // The name must equal a list entry exactly. An unlisted plug-in is refused as not allowed
      // before the page can learn whether it exists.
      if (std::find(plugins.begin(), plugins.end(), name) == plugins.end()) return request.resolver.reject(not_allowed);
    }
    // No plug-in is registered.
    return request.resolver.reject(fmt::format(plugin_not_found, shorten(name)));
  }
  commands_(std::move(request));
}

void Bridge::on_page_event(platform::Window& window, const platform::PageEvent& event) {
  using Kind = platform::PageEventKind;
  // The listeners lived in the document that was replaced or lost with its process; kept, they
  // would still count toward the window's bound and could hold the window open on close.
  if (event.kind == Kind::Committed || event.kind == Kind::ProcessGone) events_.page_gone(window.label());
}

bool Bridge::on_window_event(platform::Window& window, const platform::WindowEvent& event) {
  using Kind = platform::WindowEventKind;
  const std::string& label = window.label();
  switch (event.kind) {
    case Kind::Resized:
      // The payload is JSON text, ready to be put in a script: a 600 by 300 window gives
      // {"height":300,"width":600}.
      events_.emit_window_event(label, event_names::resize,
                                nlohmann::json({{"width", event.width}, {"height", event.height}}).dump());
      return false;
    case Kind::Moved:
      events_.emit_window_event(label, event_names::move, nlohmann::json({{"x", event.x}, {"y", event.y}}).dump());
      return false;
    case Kind::CloseRequested: {
      // Decided from the listeners registered when the close is requested, before the event is
      // handed to any page. True leaves the window open, and closing it is then up to the page
      // that listens.
      const bool keep_open = events_.keeps_open_on_close(label);
      events_.emit_window_event(label, event_names::close_requested, "null");
      return keep_open;
    }
    case Kind::Destroyed:
      // The hub announces the end to the other windows and drops the listeners; the two counts go
      // with them, so that a later window with the same label starts from nothing.
      events_.window_destroyed(label);
      in_flight_.forget(label);
      droppable_.forget(label);
      return false;
    case Kind::Focused:
      events_.emit_window_event(label, event_names::focus, "null");
      return false;
    case Kind::Blurred:
      events_.emit_window_event(label, event_names::blur, "null");
      return false;
    case Kind::ScaleChanged:
      events_.emit_window_event(
          label, event_names::scale_change,
          nlohmann::json({{"scaleFactor", event.scale_factor},
                          {"size", {{"width", event.width}, {"height", event.height}}}})
              .dump());
      return false;
    case Kind::ThemeChanged:
      // Dumping through the JSON library adds the quotes a string payload needs: dark becomes
      // "dark" with its quotation marks.
      events_.emit_window_event(label, event_names::theme_changed, nlohmann::json(theme_name(event.dark)).dump());
      return false;
  }
  return false;
}

}  // namespace velmora::bridge
