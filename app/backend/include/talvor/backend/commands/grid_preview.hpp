#pragma once
// The DCA grid preview: what the averaging grid of a coin configuration costs
// and which of its orders the exchange would accept, computed locally.

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "talvor/backend/command_table.hpp"
#include "talvor/engine/sim.hpp"

namespace talvor::backend::commands {

// The instrument's order rules as the preview takes them: the entry price
// from which the levels are measured, and the exchange's steps and minimums.
struct PreviewLotRules {
  double price = 0;
  double qty_step = 0;
  double price_tick = 0;
  double min_order_qty = 0;
  std::optional<double> min_notional;
};

struct GridPreviewInput {
  double margin = 0;
  double leverage = 0;
  std::uint32_t orders = 0;
  double coverage_pct = 0;
  double multiplier_pct = 0;
  double log_coef = 0;
  engine::GridShape grid_shape = engine::GridShape::Offset;
  std::optional<double> power_coef;
  std::optional<PreviewLotRules> rules;
  bool spot = false;
};

struct GridLevel {
  double drawdown_pct = 0;
  double cost = 0;
  std::optional<double> price;
  std::optional<double> qty;
  bool placeable = true;
};

struct GridPreview {
  double base_cost = 0;
  std::optional<double> base_qty;
  bool base_placeable = true;
  std::vector<GridLevel> levels;
  double total = 0;
  double reserve = 0;
  double effective = 0;
};

// Fails only on more orders than the grid's cap (check_grid_orders); other
// impossible inputs give zeros, nulls and orders that are not placeable.
json::Result<GridPreview> compute_grid_preview(const GridPreviewInput& input);

// The IPC command: reads the ten arguments by key and answers the preview.
Reply grid_preview(const Call& call);

}  // namespace talvor::backend::commands

template <>
struct talvor::json::Record<talvor::backend::commands::PreviewLotRules> {
  using T = backend::commands::PreviewLotRules;
  static constexpr std::string_view name = "LotRules";
  static constexpr auto fields = std::tuple{
      required("price", &T::price), required("qty_step", &T::qty_step),
      required("price_tick", &T::price_tick), required("min_order_qty", &T::min_order_qty),
      optional("min_notional", &T::min_notional)};
};

template <>
struct talvor::json::Record<talvor::backend::commands::GridLevel> {
  using T = backend::commands::GridLevel;
  static constexpr std::string_view name = "GridLevel";
  static constexpr auto fields = std::tuple{
      required("drawdown_pct", &T::drawdown_pct), required("cost", &T::cost),
      optional("price", &T::price), optional("qty", &T::qty), required("placeable", &T::placeable)};
};

template <>
struct talvor::json::Record<talvor::backend::commands::GridPreview> {
  using T = backend::commands::GridPreview;
  static constexpr std::string_view name = "GridPreview";
  static constexpr auto fields = std::tuple{required("base_cost", &T::base_cost),
                                            optional("base_qty", &T::base_qty),
                                            required("base_placeable", &T::base_placeable),
                                            required("levels", &T::levels),
                                            required("total", &T::total),
                                            required("reserve", &T::reserve),
                                            required("effective", &T::effective)};
};
