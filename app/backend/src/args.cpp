/*
 * Looks up command arguments by key and words the rejections for them, so that a missing key and
 * an unusable one share the same text frame.
 */
#include "talvor/backend/args.hpp"

namespace talvor::backend {

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason) {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += reason;
  return text;
}

const json::Value* Args::find(std::string_view key) const {
  // Arguments that are not an object count as having no keys, so a lookup gives null.
  if (tree_.kind() != json::Kind::Object) return nullptr;
  return tree_.find(key);
}

Rejection Args::missing(std::string_view key) const {
  std::string reason = "command ";
  reason += command_;
  reason += " missing required key ";
  reason += key;
  return invalid(key, reason);
}

Rejection Args::invalid(std::string_view key, std::string_view reason) const {
  return Rejection{invalid_args_text(key, command_, reason)};
}

}  // namespace talvor::backend
