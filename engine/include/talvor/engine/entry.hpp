#pragma once
// A coin's entry filters: indicator conditions that must hold before the
// strategy opens a position. The server program evaluates them; here they are
// only read and written, in two JSON forms: the slot object (one key per
// indicator, no timeframes) whenever it says the same, else a list of filters.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <variant>

#include "talvor/engine/entry_kinds.hpp"
#include "talvor/engine/timeframe.hpp"
#include "talvor/json/codec.hpp"

namespace talvor::engine {

struct RsiFilter {
  std::uint64_t period = 0;
  double entry_below = 0;
  friend bool operator==(const RsiFilter&, const RsiFilter&) = default;
};

struct MacdFilter {
  std::uint64_t fast = 0;
  std::uint64_t slow = 0;
  std::uint64_t signal = 0;
  double hist_below_pct = 0;
  friend bool operator==(const MacdFilter&, const MacdFilter&) = default;
};

struct StochFilter {
  std::uint64_t k_period = 0;
  std::uint64_t smooth = 0;
  double entry_below = 0;
  friend bool operator==(const StochFilter&, const StochFilter&) = default;
};

struct SmaFilter {
  std::uint64_t period = 0;
  friend bool operator==(const SmaFilter&, const SmaFilter&) = default;
};

struct RocFilter {
  std::uint64_t period = 0;
  double entry_below = 0;
  friend bool operator==(const RocFilter&, const RocFilter&) = default;
};

struct AtrPctFilter {
  std::uint64_t period = 0;
  double entry_below = 0;
  bool above = false;
  friend bool operator==(const AtrPctFilter&, const AtrPctFilter&) = default;
};

struct DumpFilter {
  double drop_pct = 0;
  friend bool operator==(const DumpFilter&, const DumpFilter&) = default;
};

struct TurtleFilter {
  std::uint64_t period = 0;
  double inner_amp = 0;
  friend bool operator==(const TurtleFilter&, const TurtleFilter&) = default;
};

struct AdxFilter {
  std::uint64_t period = 0;
  double threshold = 0;
  bool above = false;
  friend bool operator==(const AdxFilter&, const AdxFilter&) = default;
};

// One condition; the alternative's index is its kind (kind_names order).
using FilterCond = std::variant<RsiFilter, MacdFilter, StochFilter, SmaFilter, RocFilter,
                                AtrPctFilter, DumpFilter, TurtleFilter, AdxFilter>;

struct EntryFilter {
  FilterCond cond;
  std::optional<Timeframe> tf;  // none: the coin's own interval
  friend bool operator==(const EntryFilter&, const EntryFilter&) = default;
};

// The slot form: one optional record per slot kind, none with a timeframe.
struct Slots {
  std::optional<RsiFilter> rsi;
  std::optional<MacdFilter> macd;
  std::optional<StochFilter> stoch;
  std::optional<SmaFilter> sma;
  std::optional<RocFilter> roc;
  std::optional<AtrPctFilter> atr_pct;
  std::optional<DumpFilter> dump;

  auto tie() { return std::tie(rsi, macd, stoch, sma, roc, atr_pct, dump); }
  auto tie() const { return std::tie(rsi, macd, stoch, sma, roc, atr_pct, dump); }
  friend bool operator==(const Slots&, const Slots&) = default;
};

inline bool has_default_timeframe(const EntryFilter& f) {
  return !f.tf.has_value();
}

// At most eight filters in kind order; a kind may repeat (on two timeframes).
// Written as the slot object whenever that says the same.
using EntryFilters = KindSet<EntryFilter, Slots>;

template <>
struct kinds::ItemTraits<EntryFilter> {
  static constexpr std::string_view item_expectation = "struct EntryFilter";
  static constexpr std::string_view set_expectation =
      "набор фильтров входа: объект слотов или список фильтров";
  static constexpr std::string_view side_key = "tf";
  static constexpr auto side = &EntryFilter::tf;
};

}  // namespace talvor::engine

namespace talvor::json {

TALVOR_KIND_RECORD(RsiFilter, required("period", &T::period),
                   required("entry_below", &T::entry_below));
TALVOR_KIND_RECORD(MacdFilter, required("fast", &T::fast), required("slow", &T::slow),
                   required("signal", &T::signal), required("hist_below_pct", &T::hist_below_pct));
TALVOR_KIND_RECORD(StochFilter, required("k_period", &T::k_period), required("smooth", &T::smooth),
                   required("entry_below", &T::entry_below));
TALVOR_KIND_RECORD(SmaFilter, required("period", &T::period));
TALVOR_KIND_RECORD(RocFilter, required("period", &T::period),
                   required("entry_below", &T::entry_below));
TALVOR_KIND_RECORD(AtrPctFilter, required("period", &T::period),
                   required("entry_below", &T::entry_below),
                   defaulted("above", &T::above).omit_if_false());
TALVOR_KIND_RECORD(DumpFilter, required("drop_pct", &T::drop_pct));
TALVOR_KIND_RECORD(TurtleFilter, required("period", &T::period),
                   required("inner_amp", &T::inner_amp));
TALVOR_KIND_RECORD(AdxFilter, required("period", &T::period), required("threshold", &T::threshold),
                   defaulted("above", &T::above).omit_if_false());
TALVOR_SLOTS_RECORD(Slots);

}  // namespace talvor::json
