/*
 * Writes JSON values as compact text by appending to one string. `json_text` walks the value with
 * its own stack of open containers, so nesting costs heap and not call stack, and hands strings
 * and object keys to `append_json_string`. Numbers, booleans and null go through the library's
 * writer, as does a string with invalid UTF-8.
 */
#include "bridge/json_text.hpp"

#include <vector>

#include <fmt/format.h>

#include "base/utf8.hpp"

namespace velmora::bridge {

namespace {

std::string dumped(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  // Remembered so that the fallback below can drop this string's part alone and leave what the
  // caller already had in `out`.
  const std::size_t start = out.size();
  out += '"';
  std::size_t run = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const int length = utf8_sequence_length(text, i);
      if (length < 0) {
        // Invalid text is rare and short; the library's own replacement keeps its exact output.
        out.resize(start);
        out += dumped(nlohmann::json(std::string(text)));
        return;
      }
      i += static_cast<std::size_t>(length);
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    // For the text a"b, the run `a` is copied here, the escaped quote follows, and the next run
    // starts at `b`.
    out.append(text, run, i - run);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += fmt::format("\\u{:04x}", c);
    }
    run = ++i;
  }
  out.append(text, run);
  out += '"';
}

std::string json_text(const nlohmann::json& value) {
  std::string out;
  // The arrays and objects being written, each with its next element.
  struct Open {
    const nlohmann::json* container;
    nlohmann::json::const_iterator next;
  };
  std::vector<Open> open;
  const nlohmann::json* item = &value;
  while (true) {
    if (item != nullptr) {
      if (item->is_structured()) {
        out += item->is_object() ? '{' : '[';
        if (item->empty()) {
          out += item->is_object() ? '}' : ']';
        } else {
          open.push_back({item, item->cbegin()});
        }
      } else if (item->is_string()) {
        append_json_string(out, item->get_ref<const std::string&>());
      } else {
        out += dumped(*item);
      }
      item = nullptr;
    }
    if (open.empty()) return out;
    Open& top = open.back();
    if (top.next == top.container->cend()) {
      out += top.container->is_object() ? '}' : ']';
      open.pop_back();
      continue;
    }
    // Empty containers are never pushed, so `next` at the beginning means a first element, which
    // takes no comma.
    if (top.next != top.container->cbegin()) out += ',';
    if (top.container->is_object()) {
      append_json_string(out, top.next.key());
      out += ':';
    }
    // The iterator moves on before the element is written, so that when a nested container has
    // been closed, writing resumes at the element after it.
    item = &*top.next;
    ++top.next;
  }
}

}  // namespace velmora::bridge
