#include <cmath>

#include <fmt/format.h>

#include "base/try.hpp"
#include "bridge/modules/names.hpp"
#include "bridge/modules/window_commands.hpp"

namespace velmora::bridge::modules {

namespace {

// Reads the optional field `name` into `target`, leaving it as it is when absent or null.
class RecordReader {
 public:
  explicit RecordReader(const nlohmann::json& options) : options_(options) {}

  // `Target` is the field's type or an optional of it.
  template <typename Target>
  void text(const char* name, Target& target) {
    if (auto value = present(name)) keep(store(string_value(*value), target));
  }
  void flag(const char* name, bool& target) {
    if (auto value = present(name)) keep(store(bool_value(*value), target));
  }
  // A coordinate: any finite number within the window system's range.
  void number(const char* name, std::optional<double>& target) {
    if (auto value = present(name)) keep(store(bounded(*value, min_window_coordinate, max_window_extent), target));
  }
  // A size: at least one pixel.
  template <typename Target>
  void extent(const char* name, Target& target) {
    if (auto value = present(name)) keep(store(bounded(*value, 1, max_window_extent), target));
  }

  const std::optional<std::string>& failure() const { return failure_; }

 private:
  const nlohmann::json* present(const char* name) {
    if (failure_) return nullptr;
    const auto it = options_.find(name);
    if (it == options_.end() || it->is_null()) return nullptr;
    return &*it;
  }

  void keep(std::optional<std::string> failure) {
    if (failure) failure_ = std::move(failure);
  }

  static Read<double> bounded(const nlohmann::json& value, double low, double high) {
    auto number = f64_value(value);
    if (number && (!std::isfinite(*number) || *number < low || *number > high)) {
      return tl::unexpected(fmt::format("invalid value: {}, expected a number from {} to {}", describe(value), low, high));
    }
    return number;
  }

  const nlohmann::json& options_;
  std::optional<std::string> failure_;
};

}  // namespace

Read<config::WindowConfig> read_window_record(const nlohmann::json& options) {
  TRY(object_of(options, "struct WindowConfig"));
  config::WindowConfig record;
  auto label = TRY(string_field(options, "label"));
  // Labels go into every page's window list and name the window to later commands.
  if (!valid_name(label)) return tl::unexpected(std::string(bad_window_label));
  record.label = std::move(label);
  record.url = "index.html";
  record.title.clear();

  RecordReader read(options);
  read.text("url", record.url);
  read.text("userAgent", record.user_agent);
  read.flag("fileDropEnabled", record.file_drop_enabled);
  read.flag("center", record.center);
  read.number("x", record.x);
  read.number("y", record.y);
  read.extent("width", record.width);
  read.extent("height", record.height);
  read.extent("minWidth", record.min_width);
  read.extent("minHeight", record.min_height);
  read.extent("maxWidth", record.max_width);
  read.extent("maxHeight", record.max_height);
  read.flag("resizable", record.resizable);
  read.flag("maximizable", record.maximizable);
  read.flag("minimizable", record.minimizable);
  read.flag("closable", record.closable);
  read.text("title", record.title);
  read.flag("fullscreen", record.fullscreen);
  read.flag("focus", record.focus);
  read.flag("transparent", record.transparent);
  read.flag("maximized", record.maximized);
  read.flag("visible", record.visible);
  read.flag("decorations", record.decorations);
  read.flag("alwaysOnTop", record.always_on_top);
  read.flag("contentProtected", record.content_protected);
  read.flag("skipTaskbar", record.skip_taskbar);
  read.text("theme", record.theme);
  read.text("titleBarStyle", record.title_bar_style);
  read.flag("hiddenTitle", record.hidden_title);
  read.flag("acceptFirstMouse", record.accept_first_mouse);
  read.text("tabbingIdentifier", record.tabbing_identifier);
  read.text("additionalBrowserArgs", record.additional_browser_args);
  if (read.failure()) return tl::unexpected(*read.failure());
  record.title = window_title(record.title);
  if (record.theme && *record.theme != "Light" && *record.theme != "Dark") {
    // Worded as a value failure: an unknown variant here must not read as an unknown window command.
    return tl::unexpected(fmt::format("invalid value: {}, expected `Light` or `Dark`", describe(options["theme"])));
  }
  return record;
}

}  // namespace velmora::bridge::modules
