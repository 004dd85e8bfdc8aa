#pragma once
// How many parameter combinations a Talvor sweep will run, and how many of
// them survive the minimum-gap cull of the DCA grid: what the desktop shows
// before the user starts a sweep (the `sweep_combinations` command).

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "talvor/engine/talvor_axes.hpp"
#include "talvor/json/codec.hpp"

namespace talvor::engine {

struct SweepCombinations {
  std::uint64_t total = 0;
  std::uint64_t kept = 0;
  std::uint64_t dropped = 0;
  friend bool operator==(const SweepCombinations&, const SweepCombinations&) = default;
};

// Grid spaces larger than this are not culled one by one: every grid is kept.
inline constexpr std::uint64_t max_culled_grids = 2'000'000;

// The most grid levels the minimum-gap cull computes one by one in a count:
// two million grids of one hundred orders, the most the sweep form offers. Only
// the grids whose smallest step their ends leave open count towards it; a cull
// that needs more is refused rather than left to run for minutes.
inline constexpr std::uint64_t max_culled_levels = 200'000'000;

// total = entry x exit x multiplier x grid combinations, each count saturating
// at 2^64 - 1. With a minimum gap above 0 (percent), `kept` counts only the
// combinations whose grid steps are all at least that far apart.
//
// The cull is computed exactly, one grid at a time without storing levels. It
// is refused when an enumerated order count exceeds max_grid_orders or when the
// grids it must compute level by level hold more than max_culled_levels
// levels; every other input counts.
json::Result<SweepCombinations> count_grid(const TalvorAxes& axes, double min_gap_pct);

}  // namespace talvor::engine

template <>
struct talvor::json::Record<talvor::engine::SweepCombinations> {
  using T = engine::SweepCombinations;
  static constexpr std::string_view name = "SweepCombinations";
  static constexpr auto fields = std::tuple{
      required("total", &T::total), required("kept", &T::kept), required("dropped", &T::dropped)};
};
