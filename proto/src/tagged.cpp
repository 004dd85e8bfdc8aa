#include "talvor/proto/tagged.hpp"

#include <string>

namespace talvor::proto {
namespace {

json::Result<std::size_t> variant_index(const json::Value& tag,
                                        std::span<const std::string_view> names) {
  if (tag.kind() != json::Kind::String) {
    return std::unexpected(
        json::Error{"invalid type: " + json::describe(tag) + ", expected variant identifier"});
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == tag.as_string()) return i;
  }
  return std::unexpected(json::Source::unknown_variant(tag.as_string(), json::one_of(names)));
}

}  // namespace

json::Result<Untagged> read_untagged(json::Source& src, std::string_view tag,
                                     std::span<const std::string_view> names,
                                     std::string_view expected) {
  const json::Kind kind = TALVOR_TRY(src.peek());
  if (kind != json::Kind::Object && kind != json::Kind::Array) {
    return std::unexpected(src.invalid_type(expected));
  }
  json::Value content = TALVOR_TRY(src.buffer());
  Untagged out;
  if (kind == json::Kind::Array) {
    auto& elements = content.as_array();
    if (elements.empty()) return std::unexpected(json::Source::invalid_length(0, expected));
    out.index = TALVOR_TRY(variant_index(elements.front(), names));
    elements.erase(elements.begin());
    out.rest = std::move(content);
    return out;
  }
  auto& members = content.as_object();
  const json::Value* found = nullptr;
  json::Value::Object rest;
  rest.reserve(members.size());
  for (auto& member : members) {
    if (member.key != tag) {
      rest.push_back(std::move(member));
      continue;
    }
    if (found != nullptr) return std::unexpected(json::Source::duplicate_field(tag));
    found = &member.value;
  }
  if (found == nullptr) return std::unexpected(json::Source::missing_field(tag));
  out.index = TALVOR_TRY(variant_index(*found, names));
  out.rest = json::Value(std::move(rest));
  return out;
}

}  // namespace talvor::proto
