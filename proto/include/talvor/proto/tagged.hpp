#pragma once
// Tagged unions of the wire protocol: one JSON object whose tag key ("type",
// "op", "kind", "outcome", "state") names the variant and whose other keys are
// the variant's record. The tag may stand anywhere among the keys, so the
// object is buffered first; in the array form the tag is the first element and
// the variant's values follow. Each alternative is a record of the codec.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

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
    const Untagged u = TALVOR_TRY(read_untagged(src, Names::tag, Names::names, Names::expected));
    return read_alternative(u.index, u.rest, out);
  }
  static void write(json::Writer& w, const V& v) {
    w.begin_object();
    write_members(w, v);
    w.end_object();
  }
};

}  // namespace talvor::proto
