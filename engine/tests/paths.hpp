#pragma once
// Reading a JSON text on each path a record can arrive by: reply text, the IPC
// argument tree and buffered content, as the framework and a tagged reader
// would hand it over.

#include <string>

#include "talvor/json/codec.hpp"

namespace paths {

enum class On { Text, Tree, Buffered };

inline const char* name_of(On on) {
  switch (on) {
    case On::Text:
      return "text";
    case On::Tree:
      return "tree";
    case On::Buffered:
      return "buffered";
  }
  return "";
}

template <class T>
talvor::json::Result<T> read_on(On on, const std::string& text) {
  namespace json = talvor::json;
  if (on == On::Text) return json::from_text<T>(text);
  auto value = json::parse_text(text);
  if (!value) return std::unexpected(value.error());
  if (on == On::Tree) return json::from_tree<T>(json::to_tree(*value));
  return json::from_buffered<T>(*value);
}

// The text reader's message without its " at line L column C".
inline std::string without_position(const std::string& e) {
  const auto at = e.rfind(" at line ");
  return at == std::string::npos ? e : e.substr(0, at);
}

}  // namespace paths
