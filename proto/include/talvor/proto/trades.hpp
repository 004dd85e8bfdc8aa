#pragma once
// The server's trade journal: pages of trades and the symbols that occur in it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "talvor/json/codec.hpp"

namespace talvor::proto {

struct TradeView {
  std::int64_t id = 0;
  std::int64_t connection = 0;
  std::string symbol;
  std::int64_t ts_ms = 0;
  std::string kind;  // free text: "entry", "grid_add", "tp_close", ... and whatever comes
  double qty = 0;
  double price = 0;
  double fee = 0;
  std::optional<double> pnl;  // none for a trade that books no result
  std::int64_t cycle_id = 0;
  std::optional<std::string> side;  // "long" or "short" as text, not checked
  friend bool operator==(const TradeView&, const TradeView&) = default;
};

struct TradesResponse {
  std::vector<TradeView> trades;
  bool has_more = false;
  friend bool operator==(const TradesResponse&, const TradesResponse&) = default;
};

struct TradeSymbolsResponse {
  std::vector<std::string> symbols;
  friend bool operator==(const TradeSymbolsResponse&, const TradeSymbolsResponse&) = default;
};

}  // namespace talvor::proto

namespace talvor::json {

// `pnl` needs its element in the array form (null allowed); `side` may be left off the end.
template <>
struct Record<proto::TradeView> {
  using T = proto::TradeView;
  static constexpr std::string_view name = "TradeView";
  static constexpr auto fields =
      std::tuple{required("id", &T::id),         defaulted("connection", &T::connection),
                 required("symbol", &T::symbol), required("ts_ms", &T::ts_ms),
                 required("kind", &T::kind),     required("qty", &T::qty),
                 required("price", &T::price),   required("fee", &T::fee),
                 optional("pnl", &T::pnl),       required("cycle_id", &T::cycle_id),
                 defaulted("side", &T::side)};
};

template <>
struct Record<proto::TradesResponse> {
  using T = proto::TradesResponse;
  static constexpr std::string_view name = "TradesResponse";
  static constexpr auto fields =
      std::tuple{required("trades", &T::trades), defaulted("has_more", &T::has_more)};
};

template <>
struct Record<proto::TradeSymbolsResponse> {
  using T = proto::TradeSymbolsResponse;
  static constexpr std::string_view name = "TradeSymbolsResponse";
  static constexpr auto fields = std::tuple{required("symbols", &T::symbols)};
};

}  // namespace talvor::json
