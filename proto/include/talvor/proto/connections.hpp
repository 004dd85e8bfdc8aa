#pragma once
// The server's exchange connections: one per exchange account, numbered by the
// server, 0 being the primary one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "talvor/json/codec.hpp"
#include "talvor/proto/enums.hpp"

namespace talvor::proto {

struct ConnectionView {
  std::int64_t id = 0;
  ExchangeId exchange = ExchangeId::Bybit;
  std::string mode;                    // "mainnet", "demo", "testnet", as the server gives it
  std::optional<std::string> account;  // Bybit account UID or Hyperliquid wallet address
  std::optional<std::string> label;
  bool primary = false;
  std::string quote_asset;
  friend bool operator==(const ConnectionView&, const ConnectionView&) = default;
};

struct ConnectionsResponse {
  std::vector<ConnectionView> connections;
  friend bool operator==(const ConnectionsResponse&, const ConnectionsResponse&) = default;
};

// The state of one connection's market-data link, as the host statistics carry it.
struct ConnectionLink {
  std::int64_t id = 0;
  bool market_connected = false;
  std::optional<std::uint32_t> exchange_ping_ms;
  friend bool operator==(const ConnectionLink&, const ConnectionLink&) = default;
};

// The body of renaming a connection; none removes the name.
struct ConnectionRenameRequest {
  std::optional<std::string> label;
  friend bool operator==(const ConnectionRenameRequest&, const ConnectionRenameRequest&) = default;
};

}  // namespace talvor::proto

namespace talvor::json {

// The array form needs all seven elements; `account` and `label` may be null there.
template <>
struct Record<proto::ConnectionView> {
  using T = proto::ConnectionView;
  static constexpr std::string_view name = "ConnectionView";
  static constexpr auto fields = std::tuple{required("id", &T::id),
                                            required("exchange", &T::exchange),
                                            required("mode", &T::mode),
                                            optional("account", &T::account).omit_if_none(),
                                            optional("label", &T::label).omit_if_none(),
                                            required("primary", &T::primary),
                                            required("quote_asset", &T::quote_asset)};
};

template <>
struct Record<proto::ConnectionsResponse> {
  using T = proto::ConnectionsResponse;
  static constexpr std::string_view name = "ConnectionsResponse";
  static constexpr auto fields = std::tuple{required("connections", &T::connections)};
};

// The array form may stop after `id` or after `market_connected`.
template <>
struct Record<proto::ConnectionLink> {
  using T = proto::ConnectionLink;
  static constexpr std::string_view name = "ConnectionLink";
  static constexpr auto fields =
      std::tuple{required("id", &T::id), defaulted("market_connected", &T::market_connected),
                 defaulted("exchange_ping_ms", &T::exchange_ping_ms)};
};

template <>
struct Record<proto::ConnectionRenameRequest> {
  using T = proto::ConnectionRenameRequest;
  static constexpr std::string_view name = "ConnectionRenameRequest";
  static constexpr auto fields = std::tuple{optional("label", &T::label)};
};

}  // namespace talvor::json
