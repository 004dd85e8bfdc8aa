#pragma once
// Small records that exercise every field rule of the codec.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "talvor/json/codec.hpp"

namespace fixtures {

struct Range {
  double min = 0;
  double max = 0;
  double step = 0;
  friend bool operator==(const Range&, const Range&) = default;
};

enum class Colour : std::uint8_t { Red, GreenBlue };

struct Sample {
  std::uint32_t count = 0;
  std::string label;
  std::optional<std::int64_t> offset;  // optional, written as null
  std::vector<Range> ranges;           // defaulted, left out when empty
  bool flag = false;                   // defaulted, written only when true
  std::optional<Colour> colour;        // optional, left out when none
  double margin = 0;                   // defaulted, also read as `margin_usdt`
  friend bool operator==(const Sample&, const Sample&) = default;
};

}  // namespace fixtures

template <>
struct talvor::json::EnumNames<fixtures::Colour> {
  static constexpr std::array<std::string_view, 2> names = {"red", "green_blue"};
};

template <>
struct talvor::json::Record<fixtures::Range> {
  using T = fixtures::Range;
  static constexpr std::string_view name = "Range";
  static constexpr auto fields =
      std::tuple{required("min", &T::min), required("max", &T::max), required("step", &T::step)};
};

template <>
struct talvor::json::Record<fixtures::Sample> {
  using T = fixtures::Sample;
  static constexpr std::string_view name = "Sample";
  static constexpr auto fields = std::tuple{
      required("count", &T::count),
      required("label", &T::label),
      optional("offset", &T::offset),
      defaulted("ranges", &T::ranges).omit_if_empty(),
      defaulted("flag", &T::flag).omit_if_false(),
      optional("colour", &T::colour).omit_if_none(),
      defaulted("margin", &T::margin).alias("margin_usdt"),
  };
};
