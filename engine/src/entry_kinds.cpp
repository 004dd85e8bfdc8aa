/*
 * Resolves a filter's JSON kind tag, given as a name or an unsigned number, to its index in
 * kind_names, and words the errors for unknown tags and for too many filters.
 */
#include "talvor/engine/entry_kinds.hpp"

namespace talvor::engine {

std::string EntryFiltersFull::display() const {
  return "фильтров входа больше " + std::to_string(capacity);
}

namespace kinds {

json::Result<std::size_t> read_kind(const json::Value& v) {
  constexpr std::string_view expected = "variant identifier";
  if (v.kind() == json::Kind::String) {
    const auto& name = v.as_string();
    // The position found is the result, so reordering kind_names changes what every numeric tag
    // means.
    for (std::size_t i = 0; i < kind_names.size(); ++i) {
      if (kind_names[i] == name) return i;
    }
    return std::unexpected(json::Source::unknown_variant(name, json::one_of(kind_names)));
  }
  // Numbers of another kind, such as negative ones, skip the range check and end in the type error
  // below.
  if (v.kind() == json::Kind::Number && v.as_number().kind == json::Number::Kind::Unsigned) {
    const std::uint64_t index = v.as_number().u;
    if (index < kind_names.size()) return static_cast<std::size_t>(index);
    return std::unexpected(
        json::Source::invalid_value(json::describe(v.as_number()),
                                    "variant index 0 <= i < " + std::to_string(kind_names.size())));
  }
  return json::fail("invalid type: " + json::describe(v) + ", expected " + std::string(expected));
}

}  // namespace kinds
}  // namespace talvor::engine
