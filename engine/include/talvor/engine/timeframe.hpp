#pragma once
// The candle interval. Its names are strings even where they look like numbers;
// the engine compares, stores, writes and reads a timeframe by name only.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "talvor/json/codec.hpp"

namespace talvor::engine {

enum class Timeframe : std::uint8_t { M1, M3, M5, M15, M30, H1, H2, H4, D1 };

inline constexpr std::size_t timeframe_count = 9;

// The exact name, byte for byte ("15", "D"), or none: no trimming, no case folding.
std::optional<Timeframe> parse_timeframe(std::string_view text);

// The index in declaration order, which sweep axes use as a bit position.
constexpr std::size_t index_of(Timeframe tf) {
  return static_cast<std::size_t>(tf);
}

}  // namespace talvor::engine

template <>
struct talvor::json::EnumNames<talvor::engine::Timeframe> {
  static constexpr std::array<std::string_view, 9> names = {"1",  "3",   "5",   "15", "30",
                                                            "60", "120", "240", "D"};
};
