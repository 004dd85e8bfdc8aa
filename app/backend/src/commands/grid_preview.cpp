#include "talvor/backend/commands/grid_preview.hpp"

#include <algorithm>
#include <cmath>

#include "talvor/engine/dca_grid.hpp"

namespace talvor::backend::commands {

namespace {

// The exchange's fee on both legs of a leveraged position, held back from the margin.
constexpr double fee_rate = 0.00055;

bool finite_positive(double v) {
  return std::isfinite(v) && v > 0;
}

// Floors a quantity to the exchange's step. The 1e-9 keeps a quotient such as
// 2.9999999999 from losing a whole step. Without a usable step the quantity
// stays as it is.
double floor_to_step(double qty, double step) {
  if (!finite_positive(step)) return qty;
  if (!std::isfinite(qty)) return 0;
  return step * std::floor(qty / step + 1e-9);
}

// Whether the exchange would take an order of `qty` at `price`. A quantity
// that is not finite is never placeable: with no quantity step it can reach
// here unrounded (a level price of 0 divides by zero), and no exchange takes it.
bool placeable(double qty, double price, const PreviewLotRules& rules) {
  if (!std::isfinite(qty) || !(qty > 0) || !(qty >= rules.min_order_qty)) return false;
  return !rules.min_notional || price * qty >= *rules.min_notional;
}

double round_to_tick(double price, double tick) {
  if (!(tick > 0)) return price;
  return tick * std::round(price / tick);  // a half goes away from zero
}

}  // namespace

json::Result<GridPreview> compute_grid_preview(const GridPreviewInput& in) {
  const double lev = std::max(in.leverage, 1.0);
  const double m = in.spot ? in.margin : in.margin / (1 + (2 * lev - 1) * fee_rate);
  const double reserve = in.margin - m;

  GridPreview out;
  out.reserve = reserve > 0 ? reserve : 0;  // also 0 when not a number
  const double base = engine::base_cost(in.orders, m, in.multiplier_pct);
  out.base_cost = base;

  if (in.rules) {
    const PreviewLotRules& rules = *in.rules;
    if (!finite_positive(base) || !finite_positive(lev) || !finite_positive(rules.price)) {
      out.base_qty = 0;
      out.base_placeable = false;
    } else {
      const double q = floor_to_step(lev * base / rules.price, rules.qty_step);
      out.base_qty = q;
      out.base_placeable = placeable(q, rules.price, rules);
    }
  }

  const bool power = in.grid_shape == engine::GridShape::Power;
  const double coef = power ? in.power_coef.value_or(0) : in.log_coef;
  const std::vector<double> depths =
      TALVOR_TRY(engine::grid_levels_shaped(in.orders, in.grid_shape, in.coverage_pct, coef));

  out.levels.reserve(depths.size());
  const double growth = 1 + in.multiplier_pct / 100;
  double level_sum = 0;
  double placeable_sum = 0;
  for (std::size_t i = 0; i < depths.size(); ++i) {
    const double depth = depths[i];
    GridLevel level;
    level.cost = finite_positive(base) ? base * engine::integer_power(growth, i + 1) : 0;
    level.drawdown_pct = depth * 100;
    if (in.rules) {
      const PreviewLotRules& rules = *in.rules;
      const double p = round_to_tick((1 - depth) * rules.price, rules.price_tick);
      const double q = floor_to_step(level.cost * lev / p, rules.qty_step);
      level.price = p;
      level.qty = q;
      level.placeable = placeable(q, p, rules);
    }
    level_sum += level.cost;
    if (level.placeable) placeable_sum += level.cost;
    out.levels.push_back(level);
  }
  out.total = base + level_sum;
  out.effective = (out.base_placeable ? base : 0) + placeable_sum;
  return out;
}

namespace {

std::expected<GridPreviewInput, Rejection> read_input(const Args& args) {
  GridPreviewInput in;
  in.margin = TALVOR_TRY(args.required<double>("margin"));
  in.leverage = TALVOR_TRY(args.required<double>("leverage"));
  in.orders = TALVOR_TRY(args.required<std::uint32_t>("orders"));
  in.coverage_pct = TALVOR_TRY(args.required<double>("coveragePct"));
  in.multiplier_pct = TALVOR_TRY(args.required<double>("multiplierPct"));
  in.log_coef = TALVOR_TRY(args.required<double>("logCoef"));
  in.grid_shape =
      TALVOR_TRY(args.optional<engine::GridShape>("gridShape")).value_or(engine::GridShape::Offset);
  in.power_coef = TALVOR_TRY(args.optional<double>("powerCoef"));
  in.rules = TALVOR_TRY(args.optional<PreviewLotRules>("rules"));
  in.spot = TALVOR_TRY(args.optional<bool>("spot")).value_or(false);
  return in;
}

}  // namespace

Reply grid_preview(const Call& call) {
  const Args args = call.arguments();
  const GridPreviewInput in = TALVOR_TRY(read_input(args));
  // The only failure is an order count above the grid's cap (a grid of
  // billions of orders would allocate gigabytes on the main thread): an
  // argument the user can change, answered like one.
  auto preview = compute_grid_preview(in);
  if (!preview) return std::unexpected(args.invalid("orders", preview.error().message));
  return resolve(*preview);
}

}  // namespace talvor::backend::commands
