#pragma once
// Reading a command's arguments by key from the call's argument object, with
// the framework's plain rejection texts: a missing required key, or a value
// that does not read as its type. The first failure rejects the call.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "talvor/backend/reply.hpp"
#include "talvor/json/codec.hpp"

namespace talvor::backend {

class Args {
 public:
  // `tree` is the call's argument object in IPC tree shape (see json::to_tree);
  // anything that is not an object holds no keys.
  Args(std::string_view command, const json::Value& tree) : command_(command), tree_(tree) {}

  template <class T>
  std::expected<T, Rejection> required(std::string_view key) const {
    const json::Value* value = find(key);
    if (value == nullptr) return std::unexpected(missing(key));
    auto read = json::from_tree<T>(*value);
    if (!read) return std::unexpected(invalid(key, read.error().message));
    return std::move(*read);
  }

  // Absent or null is none.
  template <class T>
  std::expected<std::optional<T>, Rejection> optional(std::string_view key) const {
    const json::Value* value = find(key);
    if (value == nullptr || value->is_null()) return std::optional<T>{};
    auto read = json::from_tree<T>(*value);
    if (!read) return std::unexpected(invalid(key, read.error().message));
    return std::optional<T>(std::move(*read));
  }

  // The rejection of the argument `key` for `reason`: a value that does not
  // read as its type, or one that does but that the command cannot use.
  Rejection invalid(std::string_view key, std::string_view reason) const;

 private:
  const json::Value* find(std::string_view key) const;
  Rejection missing(std::string_view key) const;

  std::string_view command_;
  const json::Value& tree_;
};

// "invalid args `{key}` for command `{command}`: {reason}"
std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason);

}  // namespace talvor::backend
