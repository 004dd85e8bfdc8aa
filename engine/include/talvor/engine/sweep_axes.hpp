#pragma once
// The entry side of a parameter sweep: per filter kind a record of value
// ranges, the set of timeframes an axis is tried on, one filter axis, and the
// entry axes of a sweep (at most eight, in kind order). The sweep counterparts
// of the entry filters: same kinds, same slots, same capacity.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "talvor/engine/entry_kinds.hpp"
#include "talvor/engine/param_range.hpp"
#include "talvor/engine/timeframe.hpp"
#include "talvor/json/codec.hpp"

namespace talvor::engine {

// A set over "no timeframe of its own" (bit 0) and the nine timeframes (the
// timeframe of index i is bit i + 1).
struct TfAxis {
  std::uint16_t mask = 1;  // {none}

  static constexpr std::uint16_t bit(std::optional<Timeframe> tf) {
    return static_cast<std::uint16_t>(tf ? 2U << index_of(*tf) : 1U);
  }
  bool contains(std::optional<Timeframe> tf) const { return (mask & bit(tf)) != 0; }
  std::size_t size() const { return static_cast<std::size_t>(__builtin_popcount(mask)); }
  // The members: none first, then the timeframes by index.
  std::vector<std::optional<Timeframe>> values() const;

  friend bool operator==(const TfAxis&, const TfAxis&) = default;
};

struct RsiAxes {
  ParamRange period, entry;
  friend bool operator==(const RsiAxes&, const RsiAxes&) = default;
};
struct MacdAxes {
  ParamRange fast, slow, signal, hist_below_pct;
  friend bool operator==(const MacdAxes&, const MacdAxes&) = default;
};
struct StochAxes {
  ParamRange k_period, smooth, entry;
  friend bool operator==(const StochAxes&, const StochAxes&) = default;
};
struct SmaAxes {
  ParamRange period;
  friend bool operator==(const SmaAxes&, const SmaAxes&) = default;
};
struct RocAxes {
  ParamRange period, entry_below;
  friend bool operator==(const RocAxes&, const RocAxes&) = default;
};
struct AtrPctAxes {
  ParamRange period, entry_below;
  bool above = false;
  friend bool operator==(const AtrPctAxes&, const AtrPctAxes&) = default;
};
struct DumpAxes {
  ParamRange drop_pct;
  friend bool operator==(const DumpAxes&, const DumpAxes&) = default;
};
struct TurtleAxes {
  ParamRange period, inner_amp;
  friend bool operator==(const TurtleAxes&, const TurtleAxes&) = default;
};
struct AdxAxes {
  ParamRange period, threshold;
  bool above = false;
  friend bool operator==(const AdxAxes&, const AdxAxes&) = default;
};

// One condition's axes; the alternative's index is its kind. Equality compares
// every bound as a float (NaN equals nothing) and `above`.
using CondAxes = std::variant<RsiAxes, MacdAxes, StochAxes, SmaAxes, RocAxes, AtrPctAxes, DumpAxes,
                              TurtleAxes, AdxAxes>;

struct LabelledRange {
  std::string_view label;  // "rsi_period", "macd_hist_pct", ...
  ParamRange range;
};

// The condition's ranges in declaration order; for most kinds the last one is
// the threshold.
std::vector<LabelledRange> ranges(const CondAxes& cond);

struct FilterAxes {
  CondAxes cond;
  TfAxis tfs;

  // The product of the ranges' value counts and the number of timeframes,
  // saturating at 2^64 - 1.
  std::uint64_t combinations() const;

  friend bool operator==(const FilterAxes&, const FilterAxes&) = default;
};

// The slot form: one optional record per slot kind, each with the timeframe set {none}.
struct SlotAxes {
  std::optional<RsiAxes> rsi;
  std::optional<MacdAxes> macd;
  std::optional<StochAxes> stoch;
  std::optional<SmaAxes> sma;
  std::optional<RocAxes> roc;
  std::optional<AtrPctAxes> atr_pct;
  std::optional<DumpAxes> dump;

  auto tie() { return std::tie(rsi, macd, stoch, sma, roc, atr_pct, dump); }
  auto tie() const { return std::tie(rsi, macd, stoch, sma, roc, atr_pct, dump); }
  friend bool operator==(const SlotAxes&, const SlotAxes&) = default;
};

inline bool has_default_timeframe(const FilterAxes& a) {
  return a.tfs == TfAxis{};
}

// At most eight filter axes in kind order. Without entries it means a sweep
// without entry filters.
using EntryAxes = KindSet<FilterAxes, SlotAxes>;

template <>
struct kinds::ItemTraits<FilterAxes> {
  static constexpr std::string_view item_expectation = "struct FilterAxes";
  static constexpr std::string_view set_expectation =
      "оси входа: объект слотов или список фильтров";
  static constexpr std::string_view side_key = "tfs";
  static constexpr auto side = &FilterAxes::tfs;
};

}  // namespace talvor::engine

namespace talvor::json {

TALVOR_KIND_RECORD(RsiAxes, required("period", &T::period), required("entry", &T::entry));
TALVOR_KIND_RECORD(MacdAxes, required("fast", &T::fast), required("slow", &T::slow),
                   required("signal", &T::signal), required("hist_below_pct", &T::hist_below_pct));
TALVOR_KIND_RECORD(StochAxes, required("k_period", &T::k_period), required("smooth", &T::smooth),
                   required("entry", &T::entry));
TALVOR_KIND_RECORD(SmaAxes, required("period", &T::period));
TALVOR_KIND_RECORD(RocAxes, required("period", &T::period),
                   required("entry_below", &T::entry_below));
TALVOR_KIND_RECORD(AtrPctAxes, required("period", &T::period),
                   required("entry_below", &T::entry_below),
                   defaulted("above", &T::above).omit_if_false());
TALVOR_KIND_RECORD(DumpAxes, required("drop_pct", &T::drop_pct));
TALVOR_KIND_RECORD(TurtleAxes, required("period", &T::period),
                   required("inner_amp", &T::inner_amp));
TALVOR_KIND_RECORD(AdxAxes, required("period", &T::period), required("threshold", &T::threshold),
                   defaulted("above", &T::above).omit_if_false());
TALVOR_SLOTS_RECORD(SlotAxes);

// An array of members: null for none, else a timeframe; written in canonical order.
template <>
struct Codec<engine::TfAxis> {
  static constexpr std::string_view expected = "a sequence";
  static Result<void> read(Source& src, engine::TfAxis& out);
  static void write(Writer& w, const engine::TfAxis& v);
};

}  // namespace talvor::json
