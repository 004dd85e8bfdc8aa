#pragma once
// The whole parameter space of one sweep of the Talvor strategy: the entry
// (the plain RSI entry or entry-filter axes), the take-profit, the DCA grid and
// the exit. Most members are ranges the sweep walks; the grid shape, the exit
// mode and base and `trail_linked` are single values that pick which ranges
// take part.

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

#include "talvor/engine/param_range.hpp"
#include "talvor/engine/sim.hpp"
#include "talvor/engine/sweep_axes.hpp"
#include "talvor/json/codec.hpp"

namespace talvor::engine {

// A range standing for the single value 0.
inline constexpr ParamRange zero_range{0, 0, 1};

struct TalvorAxes {
  ParamRange rsi_period;
  ParamRange rsi_entry;
  ParamRange tp_pct;
  ParamRange orders;          // the entry order included
  ParamRange coverage_pct;    // how far below the entry the last add sits
  ParamRange multiplier_pct;  // how much larger each add is than the one before
  ParamRange log_coef;        // the offset shape's coefficient
  GridShape grid_shape = GridShape::Offset;
  ParamRange power_coef = zero_range;  // the power shape's exponent
  ExitMode exit_mode = ExitMode::Fixed;
  ParamRange trail_activation_pct = zero_range;
  ParamRange trail_distance_pct = zero_range;
  bool trail_linked = false;  // true: the trailing exit is swept by its activation alone
  ExitBase exit_base = ExitBase::Average;
  // Absent: the entry is one rsi axis of rsi_period and rsi_entry. Present,
  // even without entries, it alone describes the entry.
  std::optional<EntryAxes> entry;

  // How many exit settings the sweep tries: tp_pct for the fixed exit; the
  // activation, and the distance unless linked, for the trailing one.
  std::uint64_t exit_combinations() const;

  friend bool operator==(const TalvorAxes&, const TalvorAxes&) = default;
};

}  // namespace talvor::engine

template <>
struct talvor::json::Record<talvor::engine::TalvorAxes> {
  using T = engine::TalvorAxes;
  static constexpr std::string_view name = "TalvorAxes";
  static constexpr auto fields = std::tuple{
      required("rsi_period", &T::rsi_period),
      required("rsi_entry", &T::rsi_entry),
      required("tp_pct", &T::tp_pct),
      required("orders", &T::orders),
      required("coverage_pct", &T::coverage_pct),
      required("multiplier_pct", &T::multiplier_pct),
      required("log_coef", &T::log_coef),
      defaulted("grid_shape", &T::grid_shape),
      defaulted("power_coef", &T::power_coef),
      defaulted("exit_mode", &T::exit_mode),
      defaulted("trail_activation_pct", &T::trail_activation_pct),
      defaulted("trail_distance_pct", &T::trail_distance_pct),
      defaulted("trail_linked", &T::trail_linked),
      defaulted("exit_base", &T::exit_base),
      // null reads as absent, and absent is left out
      defaulted("entry", &T::entry).omit_if_none(),
  };
};
