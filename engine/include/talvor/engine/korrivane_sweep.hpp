#pragma once
// The axes of a Korrivane parameter sweep: a range for each numeric setting, a
// list of candidates for each choice, and one first-entry rule.

#include <string_view>
#include <tuple>
#include <vector>

#include "talvor/engine/heikin_ashi.hpp"
#include "talvor/engine/korrivane.hpp"
#include "talvor/engine/ma.hpp"
#include "talvor/engine/param_range.hpp"
#include "talvor/json/codec.hpp"

namespace talvor::engine {

struct KorrivaneAxes {
  ParamRange sma_period;
  ParamRange band_pct;
  ParamRange stop_pct;
  std::vector<Sides> sides;  // lists keep their values in the order read, repeats included
  std::vector<CandleType> candle_types;
  std::vector<LineType> line_types;
  std::vector<std::vector<TakeProfitStep>> target_sets;
  // Absent reads as "any_signal" here, unlike a coin's own settings.
  FirstEntry first_entry = FirstEntry::AnySignal;
  friend bool operator==(const KorrivaneAxes&, const KorrivaneAxes&) = default;
};

}  // namespace talvor::engine

// Every key is always written; only an absent key takes the default (null is refused).
template <>
struct talvor::json::Record<talvor::engine::KorrivaneAxes> {
  using T = engine::KorrivaneAxes;
  static constexpr std::string_view name = "KorrivaneAxes";
  static constexpr auto fields = std::tuple{
      required("sma_period", &T::sma_period),      required("band_pct", &T::band_pct),
      required("stop_pct", &T::stop_pct),          defaulted("sides", &T::sides),
      defaulted("candle_types", &T::candle_types), defaulted("line_types", &T::line_types),
      defaulted("target_sets", &T::target_sets),   defaulted("first_entry", &T::first_entry)};
};
