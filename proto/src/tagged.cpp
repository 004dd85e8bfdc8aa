/*
 * Reads variants whose alternative is named by a tag inside the value: a key of an object or the
 * first element of an array. The tag becomes an index into `names`, and what is left without it is
 * returned as a value tree for decoding that alternative. read_untagged takes a whole value; a
 * caller already inside an object uses untag_rest_of_object, or read_tag_value at the tag followed
 * by buffer_rest_of_object.
 */
#include "talvor/proto/tagged.hpp"

#include <string>

namespace talvor::proto {
namespace {

// The index is the position in `names`: with names `a`, `b` the tag "b" gives 1. The comparison is
// exact, so case matters, and a tag that is not a string is refused by its type.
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

// The buffered object's tag removed: the variant's index and the other keys.
json::Result<Untagged> untag_object(json::Value::Object members, std::string_view tag,
                                    std::span<const std::string_view> names) {
  // Points into `members`, which keeps its size during the loop; only the other members are moved
  // out, so the pointer stays good until it is read below.
  const json::Value* found = nullptr;
  json::Value::Object rest;
  rest.reserve(members.size());
  for (auto& member : members) {
    if (member.key != tag) {
      rest.push_back(std::move(member));
      continue;
    }
    // A repeated tag is refused even when both values agree, and before its text is looked up, so
    // the duplicate is reported ahead of an unknown variant.
    if (found != nullptr) return std::unexpected(json::Source::duplicate_field(tag));
    found = &member.value;
  }
  if (found == nullptr) return std::unexpected(json::Source::missing_field(tag));
  Untagged out;
  out.index = TALVOR_TRY(variant_index(*found, names));
  out.rest = json::Value(std::move(rest));
  return out;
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
  if (kind == json::Kind::Object) return untag_object(std::move(content.as_object()), tag, names);
  auto& elements = content.as_array();
  if (elements.empty()) return std::unexpected(json::Source::invalid_length(0, expected));
  Untagged out;
  out.index = TALVOR_TRY(variant_index(elements.front(), names));
  // The remaining elements move down one place: ["b",1,2] leaves [1,2], which is then the array
  // form of the variant alone.
  elements.erase(elements.begin());
  out.rest = std::move(content);
  return out;
}

json::Result<Untagged> untag_rest_of_object(json::Source& src,
                                            std::optional<std::string_view> first_key,
                                            std::string_view tag,
                                            std::span<const std::string_view> names) {
  json::Value::Object members;
  // `first_key` is a key already taken from the source with its value still unread. With none, the
  // loop reads nothing and the result is the missing tag error.
  for (auto key = first_key; key; key = TALVOR_TRY(src.next_key())) {
    std::string name(*key);  // the view lasts only until the next call on the source
    json::Value value = TALVOR_TRY(src.buffer());
    members.push_back({std::move(name), std::move(value)});
  }
  return untag_object(std::move(members), tag, names);
}

json::Result<std::size_t> read_tag_value(json::Source& src,
                                         std::span<const std::string_view> names) {
  const json::Value tag = TALVOR_TRY(src.buffer());
  return variant_index(tag, names);
}

json::Result<json::Value> buffer_rest_of_object(json::Source& src, std::string_view tag) {
  json::Value::Object rest;
  while (auto key = TALVOR_TRY(src.next_key())) {
    // The tag was consumed before this call, so meeting it here means the object holds it twice.
    if (*key == tag) return std::unexpected(json::Source::duplicate_field(tag));
    std::string name(*key);
    json::Value value = TALVOR_TRY(src.buffer());
    rest.push_back({std::move(name), std::move(value)});
  }
  return json::Value(std::move(rest));
}

}  // namespace talvor::proto
