#pragma once
// An instrument's maintenance-margin schedule, carried between the interface
// and the server program; the desktop never computes with it.

#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "talvor/json/codec.hpp"

namespace talvor::engine {

struct MmrTier {
  std::optional<double> up_to;  // none: the tier has no upper bound
  double rate = 0;              // a fraction: 0.005 is 0.5 %
  double deduction = 0;
  friend bool operator==(const MmrTier&, const MmrTier&) = default;
};

struct MmrTable {
  std::vector<MmrTier> tiers;
  double close_fee = 0;  // the closing trade's fee rate, a fraction like `rate`
  friend bool operator==(const MmrTable&, const MmrTable&) = default;
};

}  // namespace talvor::engine

namespace talvor::json {

template <>
struct Record<engine::MmrTier> {
  using T = engine::MmrTier;
  static constexpr std::string_view name = "MmrTier";
  static constexpr auto fields =
      std::tuple{optional("up_to", &T::up_to), required("rate", &T::rate),
                 defaulted("deduction", &T::deduction)};
};

template <>
struct Record<engine::MmrTable> {
  using T = engine::MmrTable;
  static constexpr std::string_view name = "MmrTable";
  static constexpr auto fields =
      std::tuple{required("tiers", &T::tiers), defaulted("close_fee", &T::close_fee)};
};

}  // namespace talvor::json
