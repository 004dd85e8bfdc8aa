#pragma once
// The live stream's messages, one JSON object per text frame: the server's
// events, tagged by "type", and the application's operations, tagged by "op".
// The interface receives each event as `live://` + its type, with exactly the
// JSON this writer produces.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "talvor/engine/timeframe.hpp"
#include "talvor/json/codec.hpp"
#include "talvor/proto/jobs.hpp"
#include "talvor/proto/klines.hpp"
#include "talvor/proto/tagged.hpp"

namespace talvor::proto {

// Six of a job's keys, with the job list's names, types and omission rules.
struct JobEvent {
  std::int64_t id = 0;
  std::string status;
  double progress = 0;
  std::string stage;
  std::optional<std::string> stage_code;
  std::optional<StageParams> stage_params;
  friend bool operator==(const JobEvent&, const JobEvent&) = default;
};

struct KlineEvent {
  std::string symbol;
  engine::Timeframe interval = engine::Timeframe::M1;
  WireKline candle;
  bool confirm = false;  // the server's mark on the candle, passed on unchanged
  friend bool operator==(const KlineEvent&, const KlineEvent&) = default;
};

struct TickerEvent {
  std::string symbol;
  std::optional<double> last_price;
  std::optional<double> price_24h_pcnt;  // a fraction: 0.05 is 5 %
  friend bool operator==(const TickerEvent&, const TickerEvent&) = default;
};

// The server's own market-data connection is up or down.
struct MarketEvent {
  bool connected = false;
  friend bool operator==(const MarketEvent&, const MarketEvent&) = default;
};

// The stored history of one chart was filled in.
struct BackfilledEvent {
  std::string symbol;
  engine::Timeframe interval = engine::Timeframe::M1;
  friend bool operator==(const BackfilledEvent&, const BackfilledEvent&) = default;
};

using WsServerEvent = std::variant<JobEvent, KlineEvent, TickerEvent, MarketEvent, BackfilledEvent>;

// The chart the user watches; the stream task sends it again after every reconnect.
struct WatchChart {
  std::string symbol;
  engine::Timeframe interval = engine::Timeframe::M1;
  std::optional<std::int64_t> connection;
  friend bool operator==(const WatchChart&, const WatchChart&) = default;
};

using WsClientOp = std::variant<WatchChart>;

// The event's "type" word, which names the interface event `live://<type>`.
std::string_view type_of(const WsServerEvent& event);

template <>
struct TaggedNames<WsServerEvent> {
  static constexpr std::string_view tag = "type";
  static constexpr std::array<std::string_view, 5> names = {"job", "kline", "ticker", "market",
                                                            "backfilled"};
  static constexpr std::string_view expected = "internally tagged enum WsServerEvent";
};

template <>
struct TaggedNames<WsClientOp> {
  static constexpr std::string_view tag = "op";
  static constexpr std::array<std::string_view, 1> names = {"watch_chart"};
  static constexpr std::string_view expected = "internally tagged enum WsClientOp";
};

}  // namespace talvor::proto

namespace talvor::json {

template <>
struct Record<proto::JobEvent> {
  using T = proto::JobEvent;
  static constexpr std::string_view name = "JobEvent";
  static constexpr auto fields =
      std::tuple{required("id", &T::id),
                 required("status", &T::status),
                 required("progress", &T::progress),
                 required("stage", &T::stage),
                 defaulted("stage_code", &T::stage_code).omit_if_none(),
                 defaulted("stage_params", &T::stage_params).omit_if_none()};
};

template <>
struct Record<proto::KlineEvent> {
  using T = proto::KlineEvent;
  static constexpr std::string_view name = "KlineEvent";
  static constexpr auto fields =
      std::tuple{required("symbol", &T::symbol), required("interval", &T::interval),
                 required("candle", &T::candle), required("confirm", &T::confirm)};
};

template <>
struct Record<proto::TickerEvent> {
  using T = proto::TickerEvent;
  static constexpr std::string_view name = "TickerEvent";
  static constexpr auto fields =
      std::tuple{required("symbol", &T::symbol), defaulted("last_price", &T::last_price),
                 defaulted("price_24h_pcnt", &T::price_24h_pcnt)};
};

template <>
struct Record<proto::MarketEvent> {
  using T = proto::MarketEvent;
  static constexpr std::string_view name = "MarketEvent";
  static constexpr auto fields = std::tuple{required("connected", &T::connected)};
};

template <>
struct Record<proto::BackfilledEvent> {
  using T = proto::BackfilledEvent;
  static constexpr std::string_view name = "BackfilledEvent";
  static constexpr auto fields =
      std::tuple{required("symbol", &T::symbol), required("interval", &T::interval)};
};

template <>
struct Record<proto::WatchChart> {
  using T = proto::WatchChart;
  static constexpr std::string_view name = "WatchChart";
  static constexpr auto fields =
      std::tuple{required("symbol", &T::symbol), required("interval", &T::interval),
                 defaulted("connection", &T::connection).omit_if_none()};
};

template <>
struct Codec<proto::WsServerEvent> : proto::TaggedCodec<proto::WsServerEvent> {};

template <>
struct Codec<proto::WsClientOp> : proto::TaggedCodec<proto::WsClientOp> {};

}  // namespace talvor::json
