/*
 * Counts exit variants from the ranges the exit mode uses; a linked trail adds no distance factor.
 */
#include "talvor/engine/talvor_axes.hpp"

namespace talvor::engine {

std::uint64_t TalvorAxes::exit_combinations() const {
  if (exit_mode != ExitMode::Trailing) return tp_pct.count();
  if (trail_linked) return trail_activation_pct.count();
  return saturating_mul(trail_activation_pct.count(), trail_distance_pct.count());
}

}  // namespace talvor::engine
