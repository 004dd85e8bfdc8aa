// The stand-in server program: serves the server API and its live stream on a
// loopback port over TLS and prints the port and the key pin a client needs
// to pair with it.
//
//   talvor_daemon_standin --token TOKEN [--port N] [--address A] [--identity FILE] [--demo]
//                         [--rate EVENTS_PER_SECOND] [--lab-step-ms N]
//
// --token - reads the token from the first line of standard input, so that it
// stands on no command line another user of the machine can list.
// With --identity, the key and certificate are loaded from FILE, or generated
// and written there when it does not exist yet, so the pin stays the same
// between runs. With --demo it starts as a believable server at the clock's
// time: two exchange connections, running coins, an archive and a journal.
// Its live stream carries a synthetic market for the chart the client
// watches, tickers and the market status, at --rate events per second (4
// unless given; 0 sends none but the status).
// Lab jobs and reports move on one stage every N milliseconds (400 unless
// given; a sweep takes a dozen stages), so a window sees them run.

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "daemon_state.hpp"
#include "demo_state.hpp"
#include "market_feed.hpp"
#include "port_number.hpp"
#include "standin.hpp"

namespace {

int usage(std::string_view problem = {}) {
  if (!problem.empty()) std::cerr << "talvor_daemon_standin: " << problem << "\n";
  std::cerr << "usage: talvor_daemon_standin --token TOKEN [--port N] [--address A] "
               "[--identity FILE] [--demo] [--rate EVENTS_PER_SECOND] [--lab-step-ms N]\n";
  return 2;
}

std::int64_t clock_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  talvor::standin::StandinOptions options;
  std::string identity_path;
  bool demo = false;
  double rate = 4;
  std::chrono::milliseconds lab_step{400};
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--demo") {
      demo = true;
      continue;
    }
    if (i + 1 == argc) return usage(flag + " needs a value");
    const std::string value = argv[++i];
    if (flag == "--token") {
      options.token = value;
    } else if (flag == "--port") {
      const auto port = talvor::standin::parse_port(value);  // 0: a free one
      if (!port) return usage("--port takes a number from 0 to 65535");
      options.port = *port;
    } else if (flag == "--rate") {
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), rate);
      if (ec != std::errc{} || end != value.data() + value.size() || !(rate >= 0) || rate > 1e6) {
        return usage("--rate takes a number of events per second from 0 to 1000000");
      }
    } else if (flag == "--address") {
      options.address = value;
    } else if (flag == "--lab-step-ms") {
      const auto step = talvor::standin::parse_port(value);
      if (!step || *step == 0) return usage("--lab-step-ms takes a number from 1 to 65535");
      lab_step = std::chrono::milliseconds(*step);
    } else if (flag == "--identity") {
      identity_path = value;
    } else {
      return usage("unknown option " + flag);
    }
  }
  if (options.token == "-" && !std::getline(std::cin, options.token)) options.token.clear();
  if (options.token.empty()) return usage("--token is required");

  if (!identity_path.empty()) {
    auto identity = std::filesystem::exists(identity_path)
                        ? talvor::standin::load_identity(identity_path)
                        : talvor::standin::generate_identity("talvor-standin");
    if (identity && !std::filesystem::exists(identity_path)) {
      if (auto saved = talvor::standin::save_identity(*identity, identity_path); !saved)
        identity = std::unexpected(saved.error());
    }
    if (!identity) {
      std::cerr << identity.error() << "\n";
      return 1;
    }
    options.identity = std::move(*identity);
  }

  std::optional<talvor::standin::Standin> standin;
  try {
    standin.emplace(std::move(options));
  } catch (const std::exception& e) {  // the address or port cannot be bound
    std::cerr << "talvor_daemon_standin: cannot listen: " << e.what() << "\n";
    return 1;
  }
  if (demo) talvor::standin::seed_demo(standin->state(), clock_ms());
  standin->live().set_greeting({R"({"type":"market","connected":true})"});
  talvor::standin::MarketFeed market(standin->state(), standin->live(),
                                     {.events_per_second = rate, .follows_clock = demo});
  standin->pace_lab(lab_step);
  // One line a script can read; the token is not printed, the caller chose it.
  std::cout << "listening port=" << standin->port() << " pin=" << standin->pin() << std::endl;
  standin->run();
  return EXIT_SUCCESS;
}
