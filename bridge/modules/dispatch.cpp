/*
 * Routes a module request to the reader of the named module and answers it. `dispatch` puts the
 * module name into the payload, `read_command` picks the reader by it, and the reader returns a
 * task or a failure. A failure is rejected at once with the text `refusal_for` gives it; otherwise
 * the pool runs the task and its result goes to the resolver.
 */
#include "bridge/modules/dispatch.hpp"

#include <fmt/format.h>

#include "base/page_text.hpp"
#include "base/try.hpp"

namespace velmora::bridge::modules {

namespace {

constexpr const char* allowlist_link = "https://www.velmora.com/desktop/docs/allowlist";
constexpr const char* module_not_enabled =
    "The `{}` module is not enabled. You must enable one of its APIs in the allowlist.";
// `refusal_for` recognises an unknown name by this text alone, so it has to match how the reading
// functions word that failure.
constexpr std::string_view unknown_variant_prefix = "unknown variant";
constexpr const char* window_module = "Window";
constexpr const char* devtools_command = "__toggleDevtools";

Read<Task> read_command(const nlohmann::json& payload, const Call& call) {
  TRY(object_of(payload, "a module message"));
  auto module = TRY(variant(payload, "module", {"App", "Os", "Window", "Shell", "Event", "Notification"}));
  auto message = TRY(field(payload, "message"));
  const nlohmann::json& m = *message;
  if (module == "App") return read_app(m, call);
  if (module == "Os") return read_os(m, call);
  if (module == "Window") return read_window(m, call);
  if (module == "Shell") return read_shell(m, call);
  if (module == "Event") return read_event(m, call);
  return read_notification(m, call);
}

}  // namespace

std::string allowlist_refusal(std::string_view name) {
  return fmt::format("'{}' not in the allowlist ({})", name, allowlist_link);
}

std::string refusal_for(const std::string& failure, const std::string& module) {
  if (!failure.starts_with(unknown_variant_prefix)) return failure;
  const auto open = failure.find('`');
  const auto close = open == std::string::npos ? std::string::npos : failure.find('`', open + 1);
  if (close == std::string::npos) return failure;
  const std::string name = failure.substr(open + 1, close - open - 1);
  // The failure quotes names cut to a prefix; the module name is compared in the same form.
  const std::string quoted_module = shorten(module);
  if (name == quoted_module) return fmt::format(module_not_enabled, quoted_module);
  // For the module `Window`, an unknown variant quoted as `__toggleDevtools` is refused as
  // 'devtools', any other as 'window'.
  if (module == window_module) return allowlist_refusal(name == devtools_command ? "devtools" : "window");
  return failure;
}

void dispatch(const ModuleContext& context, Request request, const std::string& module) {
  // Overwrites a `module` key the page itself sent. A payload that is not an object stays as it
  // is, for `object_of` to refuse.
  if (request.payload.is_object()) request.payload["module"] = module;
  // The `Call` is a temporary, gone after this statement, so a task has to copy what it needs out
  // of it.
  auto task = read_command(request.payload, Call{context, request.window});
  if (!task) return request.resolver.reject(refusal_for(task.error(), module));
  context.shell.spawn([task = std::move(*task), resolver = std::move(request.resolver)] {
    Answer answer = task();
    if (answer) {
      resolver.respond(*answer);
    } else {
      resolver.reject(answer.error());
    }
  });
}

}  // namespace velmora::bridge::modules
