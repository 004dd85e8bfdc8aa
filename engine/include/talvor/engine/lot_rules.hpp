#pragma once
// An instrument's order-size rules, carried between the interface and the
// server program; the desktop never computes with them.

#include <optional>
#include <string_view>
#include <tuple>

#include "talvor/json/codec.hpp"

namespace talvor::engine {

struct LotRules {
  double qty_step = 0;                 // an order's quantity is a whole multiple of it
  double min_qty = 0;                  // the least quantity of an order
  std::optional<double> min_notional;  // the least order value in the quote currency
  friend bool operator==(const LotRules&, const LotRules&) = default;
};

}  // namespace talvor::engine

template <>
struct talvor::json::Record<talvor::engine::LotRules> {
  using T = engine::LotRules;
  static constexpr std::string_view name = "LotRules";
  static constexpr auto fields =
      std::tuple{required("qty_step", &T::qty_step), required("min_qty", &T::min_qty),
                 defaulted("min_notional", &T::min_notional).omit_if_none()};
};
