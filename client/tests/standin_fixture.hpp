#pragma once
// A stand-in server on a free loopback port over real TLS, and a way to run
// one client coroutine to its end.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "daemon_state.hpp"
#include "standin.hpp"
#include "talvor/client/daemon_client.hpp"
#include "talvor/testing/run_to_end.hpp"

using talvor::test_support::run_to_end;

// The error body of a failed request, or none when it succeeded.
template <class T>
std::optional<talvor::proto::ErrorBody> failure_of(talvor::client::Reply<T> request) {
  const auto reply = run_to_end(std::move(request));
  if (reply) return std::nullopt;
  return reply.error().to_body();
}

class StandinTest : public testing::Test {
 protected:
  static constexpr const char* kToken = "tok-3f9a7c21-secret";

  StandinTest() : standin_({.token = kToken}) { standin_.start(); }

  talvor::client::DaemonEndpoint endpoint() const {
    return {"127.0.0.1", talvor::json::Secret(kToken), standin_.pin(), standin_.port()};
  }

  talvor::client::DaemonClient client(talvor::client::ClientLimits limits = {}) const {
    auto made = talvor::client::DaemonClient::create(endpoint(), limits);
    if (!made) throw std::runtime_error(made.error().full_text());
    return *made;
  }

  template <class T>
  static T run(boost::asio::awaitable<T> operation) {
    return run_to_end(std::move(operation));
  }

  // Gives the stand-in an exchange connection whose keys it holds.
  void add_connection(std::int64_t id, talvor::proto::ExchangeId exchange) {
    change_state([&](auto& state) {
      const bool bybit = exchange == talvor::proto::ExchangeId::Bybit;
      state.connections.push_back({id, exchange, bybit ? "demo" : "testnet", std::nullopt,
                                   std::nullopt, false, bybit ? "USDT" : "USDC"});
      state.next_connection_id = std::max(state.next_connection_id, id + 1);
      auto& keys = state.keys[id];
      keys.configured = true;
      keys.exchange = exchange;
    });
  }

  // Changes the stand-in's state under its lock (its threads read it).
  template <class F>
  void change_state(F&& change) {
    std::lock_guard lock(standin_.state().mutex);
    change(standin_.state());
  }

  talvor::standin::Standin standin_;
};
