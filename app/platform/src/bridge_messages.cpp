/*
 * Converts between the page's messages and the backend's values. Calls from the page are parsed
 * and checked before use; text going to the page is escaped or gathered into one JSON array.
 */
#include "talvor/platform/bridge_messages.hpp"

#include <utility>

#include "talvor/json/codec.hpp"

namespace talvor::platform {

std::optional<PageCall> parse_page_call(std::string_view text) {
  auto parsed = json::parse_text(text);
  if (!parsed || parsed->kind() != json::Kind::Object) return std::nullopt;
  const json::Value tree = json::to_tree(std::move(*parsed));
  const json::Value* id = tree.find("id");
  const json::Value* cmd = tree.find("cmd");
  // The id must be an unsigned integer: -1 or 1.5 rejects the whole message, whereas missing args
  // merely become null.
  if (id == nullptr || id->kind() != json::Kind::Number ||
      id->as_number().kind != json::Number::Kind::Unsigned) {
    return std::nullopt;
  }
  if (cmd == nullptr || cmd->kind() != json::Kind::String) return std::nullopt;
  const json::Value* args = tree.find("args");
  return PageCall{id->as_number().u, cmd->as_string(), args ? *args : json::Value(nullptr)};
}

std::string script_safe(std::string_view json) {
  std::string out;
  out.reserve(json.size() + 16);
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    // In JSON this character occurs only inside strings, so the escape leaves the parsed value
    // unchanged.
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
               (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
      out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

void EventBatch::add(std::string_view event, std::string_view payload_json) {
  items_ += ",[";
  items_ += json::to_text(std::string(event));
  items_ += ',';
  // Inserted unquoted, so it must already be valid JSON or the whole batch becomes unreadable.
  items_ += payload_json;
  items_ += ']';
}

std::string EventBatch::take() {
  std::string array = std::exchange(items_, {});
  if (array.empty()) return "[]";
  // The first item's leading comma becomes the opening bracket: ,["a",1],["b",2] turns into
  // [["a",1],["b",2]].
  array.front() = '[';
  array += ']';
  return array;
}

}  // namespace talvor::platform
