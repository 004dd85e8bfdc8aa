#pragma once
// A stand-in server on a free loopback port over real TLS, and a way to run
// one client coroutine to its end.

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "daemon_state.hpp"
#include "standin.hpp"
#include "talvor/client/daemon_client.hpp"

// Runs one client operation on an I/O context of its own to its end.
template <class T>
T run_to_end(boost::asio::awaitable<T> operation) {
  boost::asio::io_context io;
  auto result = boost::asio::co_spawn(io, std::move(operation), boost::asio::use_future);
  io.run();
  return result.get();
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

  // Changes the stand-in's state under its lock (its threads read it).
  template <class F>
  void change_state(F&& change) {
    std::lock_guard lock(standin_.state().mutex);
    change(standin_.state());
  }

  talvor::standin::Standin standin_;
};
