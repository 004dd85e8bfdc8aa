#pragma once
// The candles a Korrivane signal is computed on.

#include <array>
#include <cstdint>
#include <string_view>

#include "talvor/json/codec.hpp"

namespace talvor::engine {

// Regular candles, or Heikin-Ashi candles.
enum class CandleType : std::uint8_t { Japanese, HeikinAshi };

}  // namespace talvor::engine

template <>
struct talvor::json::EnumNames<talvor::engine::CandleType> {
  static constexpr std::array<std::string_view, 2> names = {"japanese", "heikin_ashi"};
};
