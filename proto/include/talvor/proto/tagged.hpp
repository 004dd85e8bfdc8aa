#pragma once
// Tagged unions of the wire protocol: one JSON object whose tag key ("type",
// "op", "kind", "outcome", "state") names the variant and whose other keys are
// the variant's record. Our writers put the tag first, and then the variant is
// read straight from the source; the tag may stand anywhere among the keys,
// and then the object is buffered first. In the array form the tag is the
// first element and the variant's values follow. Each alternative is a record
// of the codec, or another tagged union.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

#include "talvor/json/buffered_view.hpp"
#include "talvor/json/codec.hpp"

namespace talvor::proto {

// The variant's index and its content without the tag, ready to be read from
// buffered content.
struct Untagged {
  std::size_t index = 0;
  json::Value rest;
};

json::Result<Untagged> read_untagged(json::Source& src, std::string_view tag,
                                     std::span<const std::string_view> names,
                                     std::string_view expected);

// After begin_object and a first key (none: the object is empty) that is not
// the tag: the rest of the object buffered, then untagged.
json::Result<Untagged> untag_rest_of_object(json::Source& src,
                                            std::optional<std::string_view> first_key,
                                            std::string_view tag,
                                            std::span<const std::string_view> names);

// The tag's value, just after the tag key, as the variant's index.
json::Result<std::size_t> read_tag_value(json::Source& src,
                                         std::span<const std::string_view> names);

// After the tag: the object's other keys, buffered (for a variant that is not
// a record). A second tag is refused as a duplicate.
json::Result<json::Value> buffer_rest_of_object(json::Source& src, std::string_view tag);

// Alternative I of V, read from buffered content.
template <class V, std::size_t I = 0>
json::Result<void> read_alternative(std::size_t index, const json::Value& rest, V& out) {
  if constexpr (I < std::variant_size_v<V>) {
    if (index != I) return read_alternative<V, I + 1>(index, rest, out);
    using Alt = std::variant_alternative_t<I, V>;
    out = TALVOR_TRY(json::from_buffered<Alt>(rest));
    return {};
  } else {
    return json::fail("no such variant");
  }
}

// Alternative I of V, read from the object's keys after its tag.
template <class V, std::size_t I = 0>
json::Result<void> read_alternative_after_tag(std::size_t index, json::Source& src,
                                              std::string_view tag, V& out) {
  if constexpr (I < std::variant_size_v<V>) {
    if (index != I) return read_alternative_after_tag<V, I + 1>(index, src, tag, out);
    using Alt = std::variant_alternative_t<I, V>;
    if constexpr (json::Described<Alt>) {
      Alt alt{};
      TALVOR_TRY(json::read_rest_of_object(src, alt, tag));
      out = std::move(alt);
    } else {
      const json::Value rest = TALVOR_TRY(buffer_rest_of_object(src, tag));
      out = TALVOR_TRY(json::from_buffered<Alt>(rest));
    }
    return {};
  } else {
    return json::fail("no such variant");
  }
}

// Specialise for each tagged std::variant with `tag`, `names` (the variant
// words, in alternative order) and `expected`, the expectation text for a
// value that is neither an object nor an array.
template <class V>
struct TaggedNames;

// The members of a record, or of a tagged variant nested as another variant's
// content (its own tag first).
template <class T>
void write_members(json::Writer& w, const T& v) {
  if constexpr (json::Described<T>) {
    json::write_fields(w, v);
  } else {
    w.key(TaggedNames<T>::tag);
    w.string(TaggedNames<T>::names[v.index()]);
    std::visit([&](const auto& alt) { write_members(w, alt); }, v);
  }
}

template <class V>
struct TaggedCodec {
  using Names = TaggedNames<V>;
  static json::Result<void> read(json::Source& src, V& out) {
    if (TALVOR_TRY(src.peek()) != json::Kind::Object) {
      const Untagged u = TALVOR_TRY(read_untagged(src, Names::tag, Names::names, Names::expected));
      return read_alternative(u.index, u.rest, out);
    }
    TALVOR_TRY(src.begin_object());
    const auto first = TALVOR_TRY(src.next_key());
    if (first && *first == Names::tag) {
      const std::size_t index = TALVOR_TRY(read_tag_value(src, Names::names));
      // Read in place but by the rules of buffered content, so that where the
      // tag stands never changes what is accepted.
      json::BufferedView view(src);
      return read_alternative_after_tag(index, view, Names::tag, out);
    }
    const Untagged u = TALVOR_TRY(untag_rest_of_object(src, first, Names::tag, Names::names));
    return read_alternative(u.index, u.rest, out);
  }
  static void write(json::Writer& w, const V& v) {
    w.begin_object();
    write_members(w, v);
    w.end_object();
  }
};

}  // namespace talvor::proto
