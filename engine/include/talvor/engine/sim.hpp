#pragma once
// The closed vocabularies of a simulated position: how it exits, what the exit
// is measured from, how its grid is spaced, and why it closed or was skipped.

#include <array>
#include <cstdint>
#include <string_view>

#include "talvor/json/codec.hpp"

namespace talvor::engine {

enum class ExitMode : std::uint8_t { Fixed, Trailing };
enum class ExitBase : std::uint8_t { Average, Breakeven };
enum class GridShape : std::uint8_t { Offset, Power };
enum class ExitReason : std::uint8_t { Tp, TpAtClose, Trail, TrailAtClose, Liquidation };
enum class SkipReason : std::uint8_t { ChopFilter, MarginShortfall, BelowExchangeMinimum };

}  // namespace talvor::engine

namespace talvor::json {

template <>
struct EnumNames<engine::ExitMode> {
  static constexpr std::array<std::string_view, 2> names = {"fixed", "trailing"};
};
template <>
struct EnumNames<engine::ExitBase> {
  static constexpr std::array<std::string_view, 2> names = {"average", "breakeven"};
};
template <>
struct EnumNames<engine::GridShape> {
  static constexpr std::array<std::string_view, 2> names = {"offset", "power"};
};
template <>
struct EnumNames<engine::ExitReason> {
  static constexpr std::array<std::string_view, 5> names = {"tp", "tp_at_close", "trail",
                                                            "trail_at_close", "liquidation"};
};
template <>
struct EnumNames<engine::SkipReason> {
  static constexpr std::array<std::string_view, 3> names = {"chop_filter", "margin_shortfall",
                                                            "below_exchange_minimum"};
};

}  // namespace talvor::json
