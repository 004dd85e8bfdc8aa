#pragma once
// The server's live view of one running coin and of the coins list that
// answers the listing and every coin action. Each failure is carried twice:
// as the server's text (`*_error`) and as a refusal (`*_refusal`), which the
// interface prefers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "talvor/engine/timeframe.hpp"
#include "talvor/json/codec.hpp"
#include "talvor/proto/coin_config.hpp"
#include "talvor/proto/enums.hpp"
#include "talvor/proto/refusal.hpp"

namespace talvor::proto {

// A profit target resting on the exchange.
struct TargetView {
  double price = 0;
  double qty = 0;
  friend bool operator==(const TargetView&, const TargetView&) = default;
};

// The centre line and the buffer's edges.
struct BandsView {
  double sma = 0;
  double upper = 0;
  double lower = 0;
  friend bool operator==(const BandsView&, const BandsView&) = default;
};

// History still being gathered for one further timeframe that entry filters use.
struct SeriesWarmupView {
  engine::Timeframe tf = engine::Timeframe::M1;
  std::uint32_t have = 0;
  std::uint32_t need = 0;
  bool seeding = false;  // candles of that timeframe are still awaited
  friend bool operator==(const SeriesWarmupView&, const SeriesWarmupView&) = default;
};

// No entry signal until the indicators have their history.
struct WarmupView {
  std::uint32_t have = 0;  // bars on the coin's own interval
  std::uint32_t need = 0;
  std::vector<SeriesWarmupView> series;
  friend bool operator==(const WarmupView&, const WarmupView&) = default;
};

struct CoinStatusView {
  std::int64_t connection = 0;
  std::string symbol;
  std::string state;  // "running", "paused", "stopping" or another word of the server's
  bool in_position = false;
  std::optional<double> avg_entry;
  std::optional<double> qty;
  std::optional<double> tp_price;
  std::optional<std::string> tp_error;
  std::optional<ErrorBody> tp_refusal;
  bool trail_armed = false;
  std::optional<CoinConfig> pending_config;  // takes effect once the cycle closes
  std::optional<PositionSide> side;
  std::optional<double> stop_price;
  std::optional<std::string> stop_error;
  std::optional<ErrorBody> stop_refusal;
  bool stop_manual = false;
  std::optional<std::string> entry_error;
  std::optional<ErrorBody> entry_refusal;
  std::optional<WarmupView> warmup;
  std::optional<std::string> targets_error;
  std::optional<ErrorBody> targets_refusal;
  std::optional<PositionSide> awaiting_side;
  std::vector<TargetView> targets;
  std::optional<BandsView> bands;
  std::vector<double> grid_prices;
  std::vector<double> grid_qty;  // index by index with grid_prices
  std::optional<double> breakeven_price;
  double realized_pnl = 0;
  std::optional<double> realized_total;
  double reinvested = 0;
  std::uint32_t grid_filled = 0;
  std::uint32_t grid_total = 0;
  std::uint32_t grid_unplaced = 0;
  std::optional<ErrorBody> grid_refusal;
  bool close_unconfirmed = false;
  bool stop_after_cycle = false;
  bool tp_manual = false;
  CoinConfig config;
  std::optional<double> liq_price;
  friend bool operator==(const CoinStatusView&, const CoinStatusView&) = default;
};

// A coin the server could not bring back up after it restarted; nobody manages
// it until it resumes or is removed, and it may still hold a position.
struct NotResumedCoin {
  std::int64_t connection = 0;
  std::string symbol;
  std::optional<CoinConfig> config;
  std::string state;
  ErrorBody reason;
  bool retrying = false;  // the server keeps trying by itself
  std::int64_t since_ms = 0;
  std::uint32_t attempts = 0;
  double realized_pnl = 0;
  friend bool operator==(const NotResumedCoin&, const NotResumedCoin&) = default;
};

struct CoinsResponse {
  std::vector<CoinStatusView> coins;
  std::vector<NotResumedCoin> not_resumed;
  std::optional<std::int64_t> last_entry_ms;
  friend bool operator==(const CoinsResponse&, const CoinsResponse&) = default;
};

}  // namespace talvor::proto

namespace talvor::json {

template <>
struct Record<proto::TargetView> {
  using T = proto::TargetView;
  static constexpr std::string_view name = "TargetView";
  static constexpr auto fields = std::tuple{required("price", &T::price), required("qty", &T::qty)};
};

template <>
struct Record<proto::BandsView> {
  using T = proto::BandsView;
  static constexpr std::string_view name = "BandsView";
  static constexpr auto fields = std::tuple{required("sma", &T::sma), required("upper", &T::upper),
                                            required("lower", &T::lower)};
};

template <>
struct Record<proto::SeriesWarmupView> {
  using T = proto::SeriesWarmupView;
  static constexpr std::string_view name = "SeriesWarmupView";
  static constexpr auto fields =
      std::tuple{required("tf", &T::tf), required("have", &T::have), required("need", &T::need),
                 defaulted("seeding", &T::seeding)};
};

template <>
struct Record<proto::WarmupView> {
  using T = proto::WarmupView;
  static constexpr std::string_view name = "WarmupView";
  static constexpr auto fields = std::tuple{required("have", &T::have), required("need", &T::need),
                                            defaulted("series", &T::series).omit_if_empty()};
};

// The array form needs 38 values, through `config`; `liq_price` may be left off.
template <>
struct Record<proto::CoinStatusView> {
  using T = proto::CoinStatusView;
  static constexpr std::string_view name = "CoinStatusView";
  static constexpr auto fields =
      std::tuple{defaulted("connection", &T::connection),
                 required("symbol", &T::symbol),
                 required("state", &T::state),
                 required("in_position", &T::in_position),
                 optional("avg_entry", &T::avg_entry),
                 optional("qty", &T::qty),
                 optional("tp_price", &T::tp_price),
                 optional("tp_error", &T::tp_error),
                 optional("tp_refusal", &T::tp_refusal).omit_if_none(),
                 defaulted("trail_armed", &T::trail_armed),
                 optional("pending_config", &T::pending_config),
                 optional("side", &T::side).omit_if_none(),
                 optional("stop_price", &T::stop_price).omit_if_none(),
                 optional("stop_error", &T::stop_error).omit_if_none(),
                 optional("stop_refusal", &T::stop_refusal).omit_if_none(),
                 defaulted("stop_manual", &T::stop_manual),
                 optional("entry_error", &T::entry_error).omit_if_none(),
                 optional("entry_refusal", &T::entry_refusal).omit_if_none(),
                 optional("warmup", &T::warmup).omit_if_none(),
                 optional("targets_error", &T::targets_error).omit_if_none(),
                 optional("targets_refusal", &T::targets_refusal).omit_if_none(),
                 optional("awaiting_side", &T::awaiting_side).omit_if_none(),
                 defaulted("targets", &T::targets).omit_if_empty(),
                 optional("bands", &T::bands).omit_if_none(),
                 required("grid_prices", &T::grid_prices),
                 defaulted("grid_qty", &T::grid_qty),
                 optional("breakeven_price", &T::breakeven_price),
                 required("realized_pnl", &T::realized_pnl),
                 optional("realized_total", &T::realized_total).omit_if_none(),
                 defaulted("reinvested", &T::reinvested),
                 required("grid_filled", &T::grid_filled),
                 required("grid_total", &T::grid_total),
                 defaulted("grid_unplaced", &T::grid_unplaced),
                 optional("grid_refusal", &T::grid_refusal).omit_if_none(),
                 defaulted("close_unconfirmed", &T::close_unconfirmed),
                 defaulted("stop_after_cycle", &T::stop_after_cycle),
                 defaulted("tp_manual", &T::tp_manual),
                 required("config", &T::config),
                 defaulted("liq_price", &T::liq_price).omit_if_none()};
};

// The array form needs 8 values, `config` among them (null allowed).
template <>
struct Record<proto::NotResumedCoin> {
  using T = proto::NotResumedCoin;
  static constexpr std::string_view name = "NotResumedCoin";
  static constexpr auto fields = std::tuple{defaulted("connection", &T::connection),
                                            required("symbol", &T::symbol),
                                            optional("config", &T::config),
                                            required("state", &T::state),
                                            required("reason", &T::reason),
                                            required("retrying", &T::retrying),
                                            required("since_ms", &T::since_ms),
                                            required("attempts", &T::attempts),
                                            defaulted("realized_pnl", &T::realized_pnl)};
};

template <>
struct Record<proto::CoinsResponse> {
  using T = proto::CoinsResponse;
  static constexpr std::string_view name = "CoinsResponse";
  static constexpr auto fields =
      std::tuple{required("coins", &T::coins), defaulted("not_resumed", &T::not_resumed),
                 defaulted("last_entry_ms", &T::last_entry_ms)};
};

}  // namespace talvor::json
