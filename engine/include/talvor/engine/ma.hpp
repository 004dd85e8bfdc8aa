#pragma once
// The kinds of moving-average line a Korrivane buffer is drawn around.

#include <array>
#include <cstdint>
#include <string_view>

#include "talvor/json/codec.hpp"

namespace talvor::engine {

// A simple moving average, or a Hull moving average.
enum class LineType : std::uint8_t { Sma, Hma };

}  // namespace talvor::engine

template <>
struct talvor::json::EnumNames<talvor::engine::LineType> {
  static constexpr std::array<std::string_view, 2> names = {"sma", "hma"};
};
