#pragma once
// The symbols a user follows on the chart, one list per exchange connection.

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "talvor/json/codec.hpp"

namespace talvor::proto {

struct WatchlistResponse {
  std::vector<std::string> symbols;
  friend bool operator==(const WatchlistResponse&, const WatchlistResponse&) = default;
};

// The body of adding a symbol.
struct WatchlistAdd {
  std::string symbol;
  friend bool operator==(const WatchlistAdd&, const WatchlistAdd&) = default;
};

}  // namespace talvor::proto

namespace talvor::json {

template <>
struct Record<proto::WatchlistResponse> {
  using T = proto::WatchlistResponse;
  static constexpr std::string_view name = "WatchlistResponse";
  static constexpr auto fields = std::tuple{required("symbols", &T::symbols)};
};

template <>
struct Record<proto::WatchlistAdd> {
  using T = proto::WatchlistAdd;
  static constexpr std::string_view name = "WatchlistAdd";
  static constexpr auto fields = std::tuple{required("symbol", &T::symbol)};
};

}  // namespace talvor::json
