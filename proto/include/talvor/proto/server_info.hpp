/*
 * Holds the bodies of the server's informational answers, plus one body that travels the other
 * way, to the server. The types are plain values without behaviour; the Record tables in the
 * second half link their JSON keys to their members and decide what may be missing. Much of the
 * data is optional, so a successful read does not mean that a figure is known: callers check each
 * optional, and for a balance also `error`, before showing anything.
 */
#pragma once
// What the server program tells about itself, its host, an account's balance
// and its own log, and the body that hands it a new access token.

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "talvor/json/codec.hpp"
#include "talvor/json/secret.hpp"
#include "talvor/proto/connections.hpp"
#include "talvor/proto/enums.hpp"
#include "talvor/proto/refusal.hpp"

namespace talvor::proto {

// The protocol number this application speaks; the server's is compared with it.
inline constexpr std::uint32_t protocol_version = 57;

struct InfoResponse {
  std::string service;
  std::string version;
  // Inside this struct the name hides the namespace constant, so a comparison has to name both, as
  // in info.protocol_version == proto::protocol_version. The initial 0 never equals 57, so a
  // response that was not filled in does not pass for a matching server.
  std::uint32_t protocol_version = 0;
  // May be missing from the answer and is then empty, so check it before using it as a label
  // beside amounts.
  std::string quote_asset;  // of the primary connection
  ExchangeId exchange = ExchangeId::Bybit;
  // Empty means unknown, not a full disk; 0 would be the full disk.
  std::optional<std::uint64_t> disk_free_bytes;
  std::vector<ConnectionView> connections;
  friend bool operator==(const InfoResponse&, const InfoResponse&) = default;
};

// Host and store statistics; every value may be unknown.
struct SystemInfo {
  // An unknown value is written as null, here and in the other optionals of this struct, so the
  // key stays in the object.
  std::optional<std::uint64_t> disk_total_bytes;
  std::optional<std::uint64_t> disk_free_bytes;
  std::optional<std::uint64_t> db_bytes;
  std::optional<std::uint64_t> backtest_bytes;
  std::optional<std::uint64_t> logs_bytes;
  std::optional<std::uint64_t> mem_total_bytes;
  // Known or unknown independently of `mem_total_bytes`; a used share can be worked out only when
  // both are present and the total is not 0.
  std::optional<std::uint64_t> mem_available_bytes;
  std::optional<std::uint32_t> cpu_cores;
  // All three averages come together or not at all; the fixed-size array has no room for a single
  // unknown one.
  std::optional<std::array<double, 3>> load_avg;
  std::optional<std::int64_t> boot_ms;
  std::optional<std::int64_t> daemon_started_ms;
  // Not optional, unlike its neighbours: a missing key reads as false and cannot be told from a
  // link that is down.
  bool market_connected = false;  // the primary connection's market-data link
  std::optional<std::uint32_t> exchange_ping_ms;
  // Left out of the object when empty, so a missing key and an empty list mean the same to a
  // reader.
  std::vector<ConnectionLink> connections;
  friend bool operator==(const SystemInfo&, const SystemInfo&) = default;
};

// One connection's balance. A balance the server could not get is no failure
// of the request: it comes with `error` and, when there is one, `refusal`.
struct AccountBalance {
  // The one required key of a balance; the amounts below may be empty whatever this says.
  bool configured = false;
  std::optional<std::string> mode;
  std::optional<double> equity;
  std::optional<double> available;
  std::optional<double> wallet;
  // Reading the body succeeds when this is set, so code that checks only the result of the read
  // would miss it.
  std::optional<std::string> error;
  std::optional<ErrorBody> refusal;
  friend bool operator==(const AccountBalance&, const AccountBalance&) = default;
};

struct LogLineView {
  std::int64_t ts_ms = 0;
  // Kept as text and not as an enum, so a line with an unfamiliar level still reads and one odd
  // word does not cost the whole log. Code that picks a colour or filter by level needs a branch
  // for other words.
  std::string level;  // "DEBUG", "INFO", "WARN", "ERROR" or another word
  std::string target;
  std::string message;
  friend bool operator==(const LogLineView&, const LogLineView&) = default;
};

struct LogsResponse {
  // The key is required, so an empty log has to be sent as {"lines":[]} and not as an empty
  // object.
  std::vector<LogLineView> lines;
  friend bool operator==(const LogsResponse&, const LogsResponse&) = default;
};

// A new access token for the server; a secret until the keychain holds it.
struct PairingTokenPush {
  json::Secret token;
  friend bool operator==(const PairingTokenPush&, const PairingTokenPush&) = default;
};

std::ostream& operator<<(std::ostream& os, const PairingTokenPush& push);

}  // namespace talvor::proto

namespace talvor::json {

template <>
struct Record<proto::InfoResponse> {
  using T = proto::InfoResponse;
  static constexpr std::string_view name = "InfoResponse";
  // The array form needs six values, through `disk_free_bytes`, so `quote_asset` and `exchange`
  // may be missing from an object but not from an array. `connections` is written as an empty list
  // when there are none, whereas SystemInfo leaves its own out.
  static constexpr auto fields = std::tuple{required("service", &T::service),
                                            required("version", &T::version),
                                            required("protocol_version", &T::protocol_version),
                                            defaulted("quote_asset", &T::quote_asset),
                                            defaulted("exchange", &T::exchange),
                                            optional("disk_free_bytes", &T::disk_free_bytes),
                                            defaulted("connections", &T::connections)};
};

template <>
struct Record<proto::SystemInfo> {
  using T = proto::SystemInfo;
  static constexpr std::string_view name = "SystemInfo";
  // No entry is required, so an object with only some of these keys still reads and the rest stay
  // unknown. A new statistic should be defaulted too, and go at the end, so that the positions of
  // the array form keep their meaning.
  static constexpr auto fields =
      std::tuple{defaulted("disk_total_bytes", &T::disk_total_bytes),
                 defaulted("disk_free_bytes", &T::disk_free_bytes),
                 defaulted("db_bytes", &T::db_bytes),
                 defaulted("backtest_bytes", &T::backtest_bytes),
                 defaulted("logs_bytes", &T::logs_bytes),
                 defaulted("mem_total_bytes", &T::mem_total_bytes),
                 defaulted("mem_available_bytes", &T::mem_available_bytes),
                 defaulted("cpu_cores", &T::cpu_cores),
                 defaulted("load_avg", &T::load_avg),
                 defaulted("boot_ms", &T::boot_ms),
                 defaulted("daemon_started_ms", &T::daemon_started_ms),
                 defaulted("market_connected", &T::market_connected),
                 defaulted("exchange_ping_ms", &T::exchange_ping_ms),
                 defaulted("connections", &T::connections).omit_if_empty()};
};

template <>
struct Record<proto::AccountBalance> {
  using T = proto::AccountBalance;
  static constexpr std::string_view name = "AccountBalance";
  // An absent `error` is written as null, an absent `refusal` not at all. The array form needs the
  // six values through `error`.
  static constexpr auto fields = std::tuple{required("configured", &T::configured),
                                            optional("mode", &T::mode),
                                            optional("equity", &T::equity),
                                            optional("available", &T::available),
                                            optional("wallet", &T::wallet),
                                            optional("error", &T::error),
                                            defaulted("refusal", &T::refusal).omit_if_none()};
};

template <>
struct Record<proto::LogLineView> {
  using T = proto::LogLineView;
  static constexpr std::string_view name = "LogLineView";
  // All four are required, so one line without a `target` makes the reading of the whole log
  // response fail.
  static constexpr auto fields =
      std::tuple{required("ts_ms", &T::ts_ms), required("level", &T::level),
                 required("target", &T::target), required("message", &T::message)};
};

template <>
struct Record<proto::LogsResponse> {
  using T = proto::LogsResponse;
  static constexpr std::string_view name = "LogsResponse";
  static constexpr auto fields = std::tuple{required("lines", &T::lines)};
};

template <>
struct Record<proto::PairingTokenPush> {
  using T = proto::PairingTokenPush;
  static constexpr std::string_view name = "PairingTokenPush";
  static constexpr auto fields = std::tuple{required("token", &T::token)};
};

}  // namespace talvor::json
