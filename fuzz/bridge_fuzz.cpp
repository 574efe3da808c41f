// Feeds arbitrary text to the bridge as a message posted by three pages: the local splash page, the
// site on its configured host, and a site on a host the remote access list does not name. Each text
// goes in once as it is, and once more as the payload of an event emit, nested as deep as its first byte
// says (up to a thousand levels), so that events and deep values are reached without the fuzzer having
// to build the envelope first. The bridge runs against the in-memory shell, whose pool tasks and
// main-queue closures are drained after each message; nothing is opened or shown for real.
//
// What comes back must be one of the bridge's own script forms: a reply that calls the message's
// success or error callback with a JSON value (at most one, and only in the sending page), the console
// error of an unreadable message, or the event and window-list scripts of the Event and Window modules.
// Every readable request is answered once, unless the page that sent it is gone by then. The bridge's
// JSON writer gives, for every readable message, the same text as the JSON library's. Reading only a
// message's envelope, as for a refused page, gives the same envelope or the same error as reading it whole.
// A page on an unlisted host gets its refusal and nothing else happens. A third-party page in a window
// the site created never receives an event or listener script, whatever the message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge.hpp"
#include "bridge/json_text.hpp"
#include "bridge/message.hpp"
#include "bridge/reply.hpp"
#include "config/app_config.hpp"
#include "config/startup_context.hpp"
#include "src/invoke.hpp"
#include "src/startup_context.hpp"
#include "tests/support/fake_shell.hpp"
#include "tests/support/replies.hpp"

namespace {

using nlohmann::json;
using velmora::testing::FakeShell;
using velmora::testing::FakeWindow;

constexpr std::string_view splash_url = "appshell://localhost/splashscreen.html";
constexpr std::string_view unlisted_url = "https://elsewhere.example/match?id=1";
constexpr std::string_view reply_open = "(\"";
constexpr std::string_view reply_value = "\",";
constexpr std::string_view reply_close = ");";
constexpr std::string_view console_error_prefix = "console.error(\"JSON error: ";
constexpr std::string_view refusal_prefix = "Scope not defined for URL `";
constexpr std::string_view third_party_url = "https://ads.example/banner";
constexpr std::string_view emit_head =
    R"({"cmd":"appshell","callback":1,"error":2,"__appshellModule":"Event","message":{"cmd":"emit","event":"e","payload":)";
constexpr std::string_view emit_tail = "}}";
constexpr std::size_t levels_per_step = 4;

void require(bool condition) {
  if (!condition) std::abort();
}

// The start-up context as the program assembles it.
const velmora::config::StartupContext& context() {
  static const velmora::config::StartupContext built = [] {
    auto assembled = velmora::app::build_startup_context();
    require(assembled.has_value());
    return std::move(*assembled);
  }();
  return built;
}

struct Reply {
  std::uint64_t callback;
  json value;
};

// Reads a reply back and requires that the bridge, given the same callback and value, sends exactly the
// same: a reply script with the value as a literal, or, for a large object or array, a call with the
// JSON library's text for the page to parse (as the in-memory window keeps it). Anything else reads as
// nothing.
std::optional<Reply> read_reply(const std::string& script) {
  if (const auto call = velmora::testing::read_reply_call(script)) {
    const std::string& id = call->id;
    require(!id.empty() && id.size() <= 20 && id.find_first_not_of("0123456789") == std::string::npos);
    json value = json::parse(call->text, nullptr, false);
    require(!value.is_discarded() && value.dump() == call->text && velmora::bridge::parsed_by_page(call->text));
    return Reply{std::stoull(id), std::move(value)};
  }
  const std::string prefix = std::string(velmora::bridge::reply_function_name) + std::string(reply_open);
  if (!script.starts_with(prefix)) return std::nullopt;
  const std::size_t id_start = prefix.size();
  const std::size_t id_end = script.find(reply_value, id_start);
  require(id_end != std::string::npos && id_end > id_start && id_end - id_start <= 20);
  std::uint64_t callback = 0;
  for (std::size_t i = id_start; i < id_end; ++i) {
    require(script[i] >= '0' && script[i] <= '9');
    callback = callback * 10 + static_cast<std::uint64_t>(script[i] - '0');
  }
  const std::size_t value_start = id_end + reply_value.size();
  require(script.ends_with(reply_close) && script.size() > value_start + reply_close.size());
  const std::size_t value_end = script.size() - reply_close.size();
  json value = json::parse(script.substr(value_start, value_end - value_start), nullptr, false);
  require(!value.is_discarded());
  const std::string text = value.dump();
  require(!velmora::bridge::parsed_by_page(text) && velmora::bridge::reply_script(callback, text) == script);
  return Reply{callback, std::move(value)};
}

// The fixed beginnings of the event and window-list scripts, named by this bridge's delivery names.
std::vector<std::string> event_script_prefixes(const velmora::bridge::DeliveryNames& names) {
  const std::string function = json(names.function).dump();
  const std::string registry = json(names.registry).dump();
  return {"void(window[" + function + "]&&window[" + function + "]({event:",
          "(function(){if(window[" + registry + "]===void 0){",
          "(function(){var r=window[" + registry + "];var l=r&&r[",
          "(function(){var m=window.__APPSHELL_METADATA__;if(m){m.__windows="};
}

bool is_event_script(const std::string& script, const std::vector<std::string>& prefixes) {
  for (const auto& prefix : prefixes) {
    if (script.starts_with(prefix)) return true;
  }
  return false;
}

enum class Sender { Local, ListedSite, UnlistedSite };

void post_from(Sender sender, std::string_view text) {
  FakeShell shell;
  std::shared_ptr<FakeWindow> window;
  if (sender == Sender::Local) {
    shell.add_window("main", velmora::config::main_window_url(), false);
    window = shell.add_window("splashscreen", std::string(splash_url));
  } else {
    window = shell.add_window("main", sender == Sender::ListedSite ? velmora::config::main_window_url()
                                                                   : std::string(unlisted_url));
    shell.add_window("splashscreen", std::string(splash_url));
  }
  const auto third_party = shell.add_window("ads", std::string(third_party_url));
  velmora::bridge::Bridge bridge(context(), shell, [&shell](velmora::bridge::Request request) {
    velmora::app::handle_invoke(shell, std::move(request));
  });
  bridge.handle_message(*window, window->sender(), text);
  shell.run_pending();

  const auto message = velmora::bridge::parse_message(text);
  const bool mouse = text == velmora::bridge::left_mouse_down_text || text == velmora::bridge::mouse_move_text;
  const auto prefixes = event_script_prefixes(bridge.events().names());
  const std::vector<std::string> sent = window->scripts();

  std::size_t replies = 0;
  std::size_t console_errors = 0;
  for (const std::string& script : sent) {
    if (const auto reply = read_reply(script)) {
      require(message.has_value());
      require(reply->callback == message->callback || reply->callback == message->error);
      ++replies;
    } else if (script.starts_with(console_error_prefix)) {
      ++console_errors;
    } else {
      require(is_event_script(script, prefixes));
    }
  }
  // Other windows hear events at most; answers go to the page that asked. A page that may not use the
  // bridge gets the window list, which is no secret, and nothing else.
  const std::string window_list = prefixes.back();
  for (const auto& other : shell.windows()) {
    if (other.get() == window.get()) continue;
    for (const std::string& script : std::static_pointer_cast<FakeWindow>(other)->scripts()) {
      require(is_event_script(script, prefixes));
      require(other != third_party || script.starts_with(window_list));
    }
  }

  if (mouse) {
    require(sent.empty());
    return;
  }
  if (!message) {
    require(sent.size() == 1 && console_errors == 1);
    return;
  }
  require(console_errors == 0);
  if (message->cmd == "__initialized") {
    require(sent.empty());
    return;
  }
  // The answer is dropped only when the sending window itself went away first (a page may close it).
  require(replies == 1 || (replies == 0 && !window->alive()));
  if (sender == Sender::UnlistedSite) {
    require(sent.size() == 1);
    const auto reply = read_reply(sent.front());
    require(reply->callback == message->error);
    require(reply->value.is_string() &&
            reply->value.get<std::string>().starts_with(std::string(refusal_prefix) + std::string(unlisted_url) + "`"));
    require(shell.calls().empty() && shell.opened.empty() && shell.windows().size() == 3);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t levels = size == 0 ? 0 : data[0] * levels_per_step;
  std::string emit;
  emit.reserve(emit_head.size() + 2 * levels + size + emit_tail.size());
  emit.append(emit_head).append(levels, '[').append(text).append(levels, ']').append(emit_tail);
  for (const Sender sender : {Sender::Local, Sender::ListedSite, Sender::UnlistedSite}) {
    post_from(sender, text);
    post_from(sender, emit);
  }
  for (const std::string_view message : {text, std::string_view(emit)}) {
    auto read = velmora::bridge::parse_message(message);
    // A refused page is answered from the envelope alone: reading only that gives the same envelope or
    // the same error as reading the whole message.
    const auto envelope = velmora::bridge::parse_envelope(message);
    require(read.has_value() == envelope.has_value());
    if (!read) {
      require(read.error() == envelope.error());
      continue;
    }
    require(read->cmd == envelope->cmd && read->callback == envelope->callback && read->error == envelope->error &&
            read->module == envelope->module && envelope->payload.empty());
    // The bridge's own writer gives the JSON library's text for every value a page can send.
    require(velmora::bridge::json_text(read->payload) ==
            read->payload.dump(-1, ' ', false, json::error_handler_t::replace));
  }
  return 0;
}
