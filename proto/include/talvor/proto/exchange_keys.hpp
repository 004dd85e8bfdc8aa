#pragma once
// Exchange credentials on their way to the server, and what the server reports
// of the keys it holds. The key, secret and private key are json::Secret: they
// live only in memory from the command's arguments to the request body, print
// as "***", and no reading error contains them. The server reports only a
// masked form (`api_key_masked`).

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>

#include "talvor/json/codec.hpp"
#include "talvor/json/secret.hpp"
#include "talvor/proto/enums.hpp"

namespace talvor::proto {

// The full credentials of one account. Bybit uses the API key and its secret;
// Hyperliquid the API wallet's private key and the account's own (public)
// wallet address. A credential the exchange does not use is an empty string.
struct ExchangeKeysPush {
  json::Secret api_key;
  json::Secret api_secret;
  json::Secret private_key;
  std::string account_address;
  std::string mode;  // "mainnet" or "demo" for Bybit, "mainnet" or "testnet" for Hyperliquid
  ExchangeId exchange = ExchangeId::Bybit;
  friend bool operator==(const ExchangeKeysPush&, const ExchangeKeysPush&) = default;
};

// A further connection: its credentials and an optional name.
struct ConnectionAddRequest {
  ExchangeKeysPush keys;
  std::optional<std::string> label;
  friend bool operator==(const ConnectionAddRequest&, const ConnectionAddRequest&) = default;
};

// A new API key for an existing Bybit connection (same account).
struct BybitKeyPush {
  json::Secret api_key;
  json::Secret api_secret;
  friend bool operator==(const BybitKeyPush&, const BybitKeyPush&) = default;
};

// A new API-wallet key for an existing Hyperliquid connection.
struct AgentKeyPush {
  json::Secret private_key;
  friend bool operator==(const AgentKeyPush&, const AgentKeyPush&) = default;
};

// The keys of one connection as the server sees them.
struct ExchangeKeysStatus {
  bool configured = false;
  bool restarting = false;  // the server restarts to take new keys into use
  std::optional<std::string> api_key_masked;
  std::optional<std::int64_t> agent_valid_until_ms;
  bool agent_rejected = false;
  std::optional<std::string> key_rejected_reason;  // "ip": the server's address is not allowed
  std::optional<bool> key_ip_bound;
  bool key_replace = false;
  bool margin_isolated = false;
  bool keys_unreadable = false;
  std::optional<std::string> mode;
  std::optional<ExchangeId> exchange;
  friend bool operator==(const ExchangeKeysStatus&, const ExchangeKeysStatus&) = default;
};

// Debug printing, with every secret as "***".
std::ostream& operator<<(std::ostream& os, const ExchangeKeysPush& keys);
std::ostream& operator<<(std::ostream& os, const ConnectionAddRequest& request);
std::ostream& operator<<(std::ostream& os, const BybitKeyPush& push);
std::ostream& operator<<(std::ostream& os, const AgentKeyPush& push);

}  // namespace talvor::proto

namespace talvor::json {

template <>
struct Record<proto::ExchangeKeysPush> {
  using T = proto::ExchangeKeysPush;
  static constexpr std::string_view name = "ExchangeKeysPush";
  static constexpr auto fields = std::tuple{defaulted("api_key", &T::api_key),
                                            defaulted("api_secret", &T::api_secret),
                                            defaulted("private_key", &T::private_key),
                                            defaulted("account_address", &T::account_address),
                                            required("mode", &T::mode),
                                            defaulted("exchange", &T::exchange)};
};

template <>
struct Record<proto::ConnectionAddRequest> {
  using T = proto::ConnectionAddRequest;
  static constexpr std::string_view name = "ConnectionAddRequest";
  static constexpr auto fields =
      std::tuple{required("keys", &T::keys), defaulted("label", &T::label).omit_if_none()};
};

template <>
struct Record<proto::BybitKeyPush> {
  using T = proto::BybitKeyPush;
  static constexpr std::string_view name = "BybitKeyPush";
  static constexpr auto fields =
      std::tuple{required("api_key", &T::api_key), required("api_secret", &T::api_secret)};
};

template <>
struct Record<proto::AgentKeyPush> {
  using T = proto::AgentKeyPush;
  static constexpr std::string_view name = "AgentKeyPush";
  static constexpr auto fields = std::tuple{required("private_key", &T::private_key)};
};

template <>
struct Record<proto::ExchangeKeysStatus> {
  using T = proto::ExchangeKeysStatus;
  static constexpr std::string_view name = "ExchangeKeysStatus";
  static constexpr auto fields =
      std::tuple{required("configured", &T::configured),
                 defaulted("restarting", &T::restarting),
                 optional("api_key_masked", &T::api_key_masked),
                 optional("agent_valid_until_ms", &T::agent_valid_until_ms),
                 defaulted("agent_rejected", &T::agent_rejected),
                 optional("key_rejected_reason", &T::key_rejected_reason),
                 optional("key_ip_bound", &T::key_ip_bound),
                 defaulted("key_replace", &T::key_replace),
                 defaulted("margin_isolated", &T::margin_isolated),
                 defaulted("keys_unreadable", &T::keys_unreadable),
                 optional("mode", &T::mode),
                 optional("exchange", &T::exchange)};
};

}  // namespace talvor::json
