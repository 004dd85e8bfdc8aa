#include "talvor/backend/commands/sweep_combinations.hpp"

#include "talvor/engine/sweep.hpp"

namespace talvor::backend::commands {

Reply sweep_combinations_now(const Call& call) {
  const Args args = call.arguments();
  const auto axes = TALVOR_TRY(args.required<engine::TalvorAxes>("axes"));
  const double min_gap_pct = TALVOR_TRY(args.optional<double>("minGapPct")).value_or(0);
  // The engine refuses a cull it cannot finish in reasonable time (an order
  // count above the grid limit, or hundreds of millions of levels); that is
  // an argument the user can change, so it is answered like one.
  auto counted = engine::count_grid(axes, min_gap_pct);
  if (!counted) {
    return std::unexpected(args.invalid("axes", counted.error().message));
  }
  return resolve(*counted);
}

net::awaitable<Reply> sweep_combinations(Call call) {
  co_return sweep_combinations_now(call);
}

}  // namespace talvor::backend::commands
