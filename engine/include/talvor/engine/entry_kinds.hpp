#pragma once
// What a coin's entry filters and a sweep's entry axes have in common: the nine
// condition kinds tagged by `kind` (seven of them with a named slot), a set of
// at most eight held in kind order, and the JSON of both forms of such a set.
// A set's item is a record with a `cond` member, a std::variant whose
// alternatives follow the kind order.

#include <algorithm>
#include <array>
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>

#include "talvor/json/codec.hpp"

namespace talvor::engine {

inline constexpr std::array<std::string_view, 9> kind_names = {
    "rsi", "macd", "stoch", "sma", "roc", "atr_pct", "dump", "turtle", "adx"};

// Kinds 0 to 6 have a slot of their own name; turtle and adx have none.
inline constexpr std::size_t slot_count = 7;
inline constexpr std::size_t atr_pct_kind = 5;

// A ninth filter (or filter axis) added to a full set.
struct EntryFiltersFull {
  static constexpr std::size_t capacity = 8;
  static constexpr std::string_view debug_name = "EntryFiltersFull";
  // "фильтров входа больше 8"
  std::string display() const;
  friend bool operator==(EntryFiltersFull, EntryFiltersFull) = default;
};

// Up to eight items kept in kind order; items of one kind keep the order in
// which they were added. Held inline: no allocation.
template <class Item>
class KindOrdered {
 public:
  static constexpr std::size_t capacity = EntryFiltersFull::capacity;

  std::size_t len() const { return len_; }
  std::span<const Item> items() const { return {places_.data(), len_}; }

  // The new item goes behind every held item of its kind or a lower one.
  std::expected<void, EntryFiltersFull> push(Item item) {
    if (len_ == capacity) return std::unexpected(EntryFiltersFull{});
    const std::size_t kind = item.cond.index();
    std::size_t p = 0;
    while (p < len_ && places_[p].cond.index() <= kind) ++p;
    for (std::size_t i = len_; i > p; --i) places_[i] = std::move(places_[i - 1]);
    places_[p] = std::move(item);
    ++len_;
    return {};
  }

  friend bool operator==(const KindOrdered& a, const KindOrdered& b) {
    return std::ranges::equal(a.items(), b.items());
  }

 private:
  std::array<Item, capacity> places_{};
  std::size_t len_ = 0;
};

namespace kinds {

// The `above` flag of an atr_pct or adx condition; false for every other kind.
template <class Cond>
bool compares_above(const Cond& cond) {
  return std::visit(
      [](const auto& rec) {
        if constexpr (requires { rec.above; }) {
          return rec.above;
        } else {
          return false;
        }
      },
      cond);
}

// Whether the slot form says exactly what the items say: each item has the
// default timeframe, no kind repeats, no turtle or adx, no atr_pct above.
template <class Item, class IsDefaultTimeframe>
bool fit_slots(std::span<const Item> items, IsDefaultTimeframe is_default_timeframe) {
  std::array<bool, kind_names.size()> met{};
  for (const Item& item : items) {
    const std::size_t kind = item.cond.index();
    if (!is_default_timeframe(item) || met[kind] || kind >= slot_count) return false;
    if (kind == atr_pct_kind && compares_above(item.cond)) return false;
    met[kind] = true;
  }
  return true;
}

// `Slots` is a record of seven optionals in kind order with a `tie()` member.
template <class Slots, class Item>
Slots to_slots(std::span<const Item> items) {
  Slots out;
  auto slots = out.tie();
  for (const Item& item : items) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((item.cond.index() == I ? (std::get<I>(slots) = std::get<I>(item.cond), 0) : 0), ...);
    }
    (std::make_index_sequence<slot_count>{});
  }
  return out;
}

// Each filled slot becomes an item of that kind with the other members at
// their defaults (no timeframe of its own), added in slot order.
template <class Set, class Slots>
Set from_slots(const Slots& in) {
  Set out;
  const auto slots = in.tie();
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          if (!std::get<I>(slots)) return;
          typename Set::Item item{};
          item.cond.template emplace<I>(*std::get<I>(slots));
          (void)out.push(std::move(item));
        }(),
        ...);
  }
  (std::make_index_sequence<slot_count>{});
  return out;
}

// A `kind` value: a kind name, or its index as a non-negative integer.
json::Result<std::size_t> read_kind(const json::Value& v);

// Reads the record of alternative `index` of `cond` from buffered object content.
template <class Cond>
json::Result<void> read_alternative(std::size_t index, const json::Value& content, Cond& cond) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    json::Result<void> result;
    ((index == I ? (
                       result = [&]() -> json::Result<void> {
                         json::ValueSource src(content, json::Path::Buffered);
                         return json::read_record(src, cond.template emplace<I>(),
                                                  json::Forms::ObjectOnly);
                       }(),
                       true)
                 : false) ||
     ...);
    return result;
  }
  (std::make_index_sequence<std::variant_size_v<Cond>>{});
}

// One element of a list form: an object whose `kind` picks the condition's
// record and whose `side_key` (the timeframe key) is read in place. The other
// keys are set aside until the object ends, so `kind` may come anywhere; then
// the tag is taken from them and the rest is read as the record.
template <class Item, class Side>
json::Result<void> read_tagged(json::Source& src, Item& out, std::string_view item_expectation,
                               std::string_view side_key, Side Item::*side) {
  if (TALVOR_TRY(src.peek()) != json::Kind::Object) {
    return std::unexpected(src.invalid_type(item_expectation));
  }
  TALVOR_TRY(src.begin_object());
  json::Value::Object aside;
  bool side_seen = false;
  while (auto key = TALVOR_TRY(src.next_key())) {
    if (*key == side_key) {
      if (side_seen) return std::unexpected(json::Source::duplicate_field(side_key));
      side_seen = true;
      TALVOR_TRY(json::Codec<Side>::read(src, out.*side));
      continue;
    }
    std::string name(*key);
    aside.push_back({std::move(name), TALVOR_TRY(src.buffer())});
  }
  json::Value::Object rest;
  std::optional<std::size_t> kind;
  for (auto& member : aside) {
    if (member.key != "kind") {
      rest.push_back(std::move(member));
      continue;
    }
    if (kind) return std::unexpected(json::Source::duplicate_field("kind"));
    kind = TALVOR_TRY(read_kind(member.value));
  }
  if (!kind) return std::unexpected(json::Source::missing_field("kind"));
  return read_alternative(*kind, json::Value(std::move(rest)), out.cond);
}

// `kind` first, then the record's keys; the caller adds the timeframe key.
template <class Cond>
void write_tag_and_fields(json::Writer& w, const Cond& cond) {
  w.key("kind");
  w.string(kind_names[cond.index()]);
  std::visit([&](const auto& rec) { json::write_fields(w, rec); }, cond);
}

// The list form: each element is read before the capacity is checked, so a
// malformed ninth element reports its own failure.
template <class Set, class ReadItem>
json::Result<void> read_list(json::Source& src, Set& out, ReadItem read_item) {
  TALVOR_TRY(src.begin_array());
  while (TALVOR_TRY(src.next_element())) {
    typename Set::Item item{};
    TALVOR_TRY(read_item(src, item));
    if (auto pushed = out.push(std::move(item)); !pushed) {
      return json::fail(pushed.error().display());
    }
  }
  return {};
}

}  // namespace kinds
}  // namespace talvor::engine
