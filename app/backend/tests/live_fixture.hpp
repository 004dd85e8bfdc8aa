#pragma once
// A paired data folder whose live stream runs against the stand-in's /v1/ws
// over real TLS, with its reconnects run fast (milliseconds for seconds), the
// interface's events kept by the host, and calls that may be left running.
// The limits that end a connection stay long: on a machine loaded by a full
// parallel run a late pong or a slow TLS handshake must not read as a silent
// server, which would put a drop the test did not cause among its events.
// The waits end as soon as what they wait for is there, so they are long too.

#include <chrono>
#include <future>
#include <thread>

#include "server_fixture.hpp"
#include "talvor/backend/live_state.hpp"

namespace talvor::backend::test_support {

inline client::LiveStreamSettings fast_live_settings() {
  using std::chrono::milliseconds;
  client::LiveStreamSettings s;
  s.ping_interval = milliseconds(250);
  s.idle_limit = milliseconds(30'000);
  s.first_backoff = milliseconds(10);
  s.longest_backoff = milliseconds(150);
  s.connect_limit = milliseconds(20'000);
  return s;
}

class LiveTest : public ServerCommandTest {
 protected:
  LiveTest() { handler_.manage(AppState{.store = store_, .live = live_}); }

  // Starts a call and leaves it running; its answer arrives in the future.
  std::future<Answer> start(std::string name, std::string_view args_json = "{}") {
    auto answer = std::make_shared<std::promise<Answer>>();
    auto future = answer->get_future();
    invoke(
        handler_, std::move(name), json::to_tree(*json::parse_text(args_json)),
        [answer](Reply reply) {
          answer->set_value(reply ? Answer{true, *reply} : Answer{false, reply.error().to_json()});
        });
    return future;
  }

  // The payloads of the events named `name` so far.
  std::vector<std::string> payloads(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [event, payload] : host_.events()) {
      if (event == name) out.push_back(payload);
    }
    return out;
  }

  // Waits until `count` events named `name` have arrived.
  bool wait_events(std::string_view name, std::size_t count,
                   std::chrono::milliseconds limit = std::chrono::seconds(30)) const {
    return host_.wait_for(
        [&](const auto& events) {
          std::size_t seen = 0;
          for (const auto& [event, payload] : events) seen += event == name ? 1 : 0;
          return seen >= count;
        },
        limit);
  }

  // Waits until the stand-in has taken `count` streams in all, the last of
  // them ready for what it broadcasts (the client may see the stream open a
  // moment before the stand-in has it in its list).
  bool wait_upgrades(int count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (standin_.live().upgrades() < count) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // Waits until the stand-in's live stream has received `count` client frames.
  bool wait_received(std::size_t count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (standin_.live().received().size() < count) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  static constexpr const char* kConnected = R"({"connected":true,"reason":null})";

  std::shared_ptr<LiveState> live_ = std::make_shared<LiveState>(fast_live_settings());
};

}  // namespace talvor::backend::test_support
