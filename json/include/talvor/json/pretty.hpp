#pragma once
// The pretty form of a JSON text, for files a person may open: each member and
// element on its own line, indented by two spaces per level, ": " between key
// and value, empty objects and arrays as {} and [], no newline at the end.

#include <string>
#include <string_view>

#include "talvor/json/codec.hpp"

namespace talvor::json {

// Lays out a compact JSON text (as the writer makes it) in the pretty form;
// the bytes of strings, numbers and literals are kept as they are.
std::string pretty(std::string_view compact);

template <class T>
std::string to_pretty_text(const T& v) {
  return pretty(to_text(v));
}

}  // namespace talvor::json
