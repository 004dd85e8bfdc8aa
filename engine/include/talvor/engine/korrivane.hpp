#pragma once
// The settings of the second strategy family, Korrivane: one position at a
// time, entered when the price leaves a buffer around a moving-average line,
// left at a stop or in shares at take-profit targets. Plain values the server
// program runs with; here they are read, passed on and shown.

#include <array>
#include <cstdint>
#include <string_view>
#include <tuple>

#include "talvor/json/codec.hpp"

namespace talvor::engine {

// The direction of one entry or one trade.
enum class Side : std::uint8_t { Long, Short };

// The sides the strategy trades; a signal toward a side that is off closes the
// position instead of flipping it.
enum class Sides : std::uint8_t { Both, LongOnly, ShortOnly };

// Which exits of the price from the buffer open a trade: only one against the
// side the price was on before, or every one.
enum class FirstEntry : std::uint8_t { FlipOnly, AnySignal };

// One step of a take-profit ladder.
struct TakeProfitStep {
  double price_pct = 0;  // distance from the entry price, percent
  double size_pct = 0;   // share of the position as sized at entry, percent
  friend bool operator==(const TakeProfitStep&, const TakeProfitStep&) = default;
};

}  // namespace talvor::engine

namespace talvor::json {

template <>
struct EnumNames<engine::Side> {
  static constexpr std::array<std::string_view, 2> names = {"long", "short"};
};
template <>
struct EnumNames<engine::Sides> {
  static constexpr std::array<std::string_view, 3> names = {"both", "long_only", "short_only"};
};
template <>
struct EnumNames<engine::FirstEntry> {
  static constexpr std::array<std::string_view, 2> names = {"flip_only", "any_signal"};
};

template <>
struct Record<engine::TakeProfitStep> {
  using T = engine::TakeProfitStep;
  static constexpr std::string_view name = "TakeProfitStep";
  static constexpr auto fields =
      std::tuple{required("price_pct", &T::price_pct), required("size_pct", &T::size_pct)};
};

}  // namespace talvor::json
