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
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "talvor/json/codec.hpp"

// Describes a condition record (or a slot record) to the codec: its type name
// in expectation texts and its fields in declaration order. Used inside
// namespace talvor::json.
#define TALVOR_KIND_RECORD(Type, ...)                       \
  template <>                                               \
  struct Record<engine::Type> {                             \
    using T = engine::Type;                                 \
    static constexpr std::string_view name = #Type;         \
    static constexpr auto fields = std::tuple{__VA_ARGS__}; \
  }

// Describes a slot form (seven optional records named after their kinds).
#define TALVOR_SLOTS_RECORD(Type)                                                               \
  TALVOR_KIND_RECORD(                                                                           \
      Type, optional("rsi", &T::rsi).omit_if_none(), optional("macd", &T::macd).omit_if_none(), \
      optional("stoch", &T::stoch).omit_if_none(), optional("sma", &T::sma).omit_if_none(),     \
      optional("roc", &T::roc).omit_if_none(), optional("atr_pct", &T::atr_pct).omit_if_none(), \
      optional("dump", &T::dump).omit_if_none())

namespace talvor::engine {

inline constexpr std::array<std::string_view, 9> kind_names = {
    "rsi", "macd", "stoch", "sma", "roc", "atr_pct", "dump", "turtle", "adx"};

// The flat names of each kind's parameters, in the order of its record: the
// labels of a sweep's ranges and the names rows are filtered and sorted by.
inline constexpr std::array<std::array<std::string_view, 4>, kind_names.size()> param_names = {{
    {"rsi_period", "rsi_entry"},
    {"macd_fast", "macd_slow", "macd_signal", "macd_hist_pct"},
    {"stoch_k", "stoch_smooth", "stoch_entry"},
    {"sma_period"},
    {"roc_period", "roc_entry"},
    {"atr_pct_period", "atr_pct_entry"},
    {"dump_pct"},
    {"turtle_period", "turtle_amp"},
    {"adx_entry_period", "adx_entry"},
}};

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

namespace kinds {

// What a set's item declares for its JSON: `item_expectation` and
// `set_expectation` (the invalid-type texts of an element and of the set),
// `side_key` and `side` (the timeframe key, read in place and written last
// unless the item has the default timeframe).
template <class Item>
struct ItemTraits;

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

}  // namespace kinds

// Up to eight items kept in kind order; items of one kind keep the order in
// which they were added. Held inline: no allocation. `has_default_timeframe`
// (found by argument-dependent lookup) tells whether an item has no timeframe
// of its own, which the slot form cannot say.
template <class ItemT, class SlotsT>
class KindSet {
 public:
  using Item = ItemT;
  static constexpr std::size_t capacity = EntryFiltersFull::capacity;

  std::size_t len() const { return len_; }
  std::span<const Item> items() const { return {places_.data(), len_}; }

  // The new item goes behind every held item of its kind or a lower one.
  std::expected<void, EntryFiltersFull> push(Item item) {
    if (len_ >= capacity) return std::unexpected(EntryFiltersFull{});
    const std::size_t kind = item.cond.index();
    std::size_t p = 0;
    while (p < len_ && places_[p].cond.index() <= kind) ++p;
    for (std::size_t i = len_; i > p; --i) places_[i] = std::move(places_[i - 1]);
    places_[p] = std::move(item);
    ++len_;
    return {};
  }

  bool fits_slots() const {
    return kinds::fit_slots(items(), [](const Item& i) { return has_default_timeframe(i); });
  }
  // The slots that say the same as the set, or none when the set does not fit them.
  std::optional<SlotsT> to_slots() const {
    if (!fits_slots()) return std::nullopt;
    return kinds::to_slots<SlotsT>(items());
  }
  static KindSet from_slots(const SlotsT& slots) { return kinds::from_slots<KindSet>(slots); }

  friend bool operator==(const KindSet& a, const KindSet& b) {
    return std::ranges::equal(a.items(), b.items());
  }

 private:
  std::array<Item, capacity> places_{};
  std::size_t len_ = 0;
};

namespace kinds {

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

// Reads a set: a JSON array is the list form, an object the slot form (slot
// records as objects or arrays; every other key skipped); anything else is
// refused with the set's own expectation.
template <class Set, class Slots>
json::Result<void> read_set(json::Source& src, Set& out, std::string_view expected) {
  out = Set{};
  switch (TALVOR_TRY(src.peek())) {
    case json::Kind::Array:
      return read_list(src, out, json::Codec<typename Set::Item>::read);
    case json::Kind::Object: {
      Slots slots;
      TALVOR_TRY(json::read_record(src, slots, json::Forms::ObjectOnly));
      out = Set::from_slots(slots);
      return {};
    }
    default:
      return std::unexpected(src.invalid_type(expected));
  }
}

// Writes the slot object when it says the same as the set, else the list.
template <class Set>
void write_set(json::Writer& w, const Set& set) {
  if (const auto slots = set.to_slots()) {
    json::Codec<std::remove_cvref_t<decltype(*slots)>>::write(w, *slots);
    return;
  }
  w.begin_array();
  for (const auto& item : set.items()) json::Codec<typename Set::Item>::write(w, item);
  w.end_array();
}

}  // namespace kinds
}  // namespace talvor::engine

namespace talvor::json {

template <class Item>
requires requires {
  engine::kinds::ItemTraits<Item>::side;
}
struct Codec<Item> {
  using Traits = engine::kinds::ItemTraits<Item>;
  static constexpr std::string_view expected = Traits::item_expectation;
  static Result<void> read(Source& src, Item& out) {
    return engine::kinds::read_tagged(src, out, expected, Traits::side_key, Traits::side);
  }
  static void write(Writer& w, const Item& v) {
    w.begin_object();
    engine::kinds::write_tag_and_fields(w, v.cond);
    if (!has_default_timeframe(v)) {
      w.key(Traits::side_key);
      const auto& side = v.*(Traits::side);
      Codec<std::remove_cvref_t<decltype(side)>>::write(w, side);
    }
    w.end_object();
  }
};

// A JSON object is the slot form, an array the list form; written as the slot
// object when that says the same (the empty set as {}), else as the list.
template <class Item, class Slots>
struct Codec<engine::KindSet<Item, Slots>> {
  using Set = engine::KindSet<Item, Slots>;
  static constexpr std::string_view expected = engine::kinds::ItemTraits<Item>::set_expectation;
  static Result<void> read(Source& src, Set& out) {
    return engine::kinds::read_set<Set, Slots>(src, out, expected);
  }
  static void write(Writer& w, const Set& v) { engine::kinds::write_set(w, v); }
};

}  // namespace talvor::json
