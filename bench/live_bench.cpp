// Soak of the live stream: the stand-in floods kline frames over real TLS on
// loopback for a bounded time, the task reads them into the shell's channel of
// 256, and a forwarder drains that channel as the shell does. Each second it
// prints the events delivered and the process's resident memory, which should
// stay flat. Usage: talvor_bench_live [--seconds N] (default 10).

#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "identity.hpp"
#include "talvor/client/live_stream.hpp"
#include "ws_standin.hpp"

namespace {

namespace net = boost::asio;
using talvor::client::StreamEventChannel;
using talvor::client::StreamServerEvent;

constexpr const char* kToken = "bench-ws-token";
const std::string kKlineFrame =
    R"({"type":"kline","symbol":"BTCUSDT","interval":"1","candle":{"start_ts_ms":1700000000000,)"
    R"("open":42150.5,"high":42188,"low":42101.25,"close":42170.75,"volume":183.42,)"
    R"("turnover":7734120.5},"confirm":false})";

// Written on the runtime's threads and read by the main thread. Relaxed order is enough because no
// other data is published through these counts.
struct Counters {
  std::atomic<std::uint64_t> klines{0};
  std::atomic<std::uint64_t> other{0};  // connects and disconnects
};

// Resident set size from /proc/self/statm (its second field, in pages).
double resident_mib() {
  std::ifstream statm("/proc/self/statm");
  // Both start at zero, so a failed read of the file reports 0 MiB.
  std::uint64_t size_pages = 0;
  std::uint64_t resident_pages = 0;
  statm >> size_pages >> resident_pages;
  const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  // With 4,096-byte pages, 25,600 resident pages are 104,857,600 bytes, which gives 100 MiB.
  return static_cast<double>(resident_pages * page) / (1024.0 * 1024.0);
}

// The shell's forwarder: takes every event off the channel until it closes.
net::awaitable<void> forward(std::shared_ptr<StreamEventChannel> events, Counters& counters) {
  // The shared pointer is held by value, so the channel lives as long as this coroutine; the
  // counters are only referenced and must outlive its running.
  while (true) {
    // as_tuple delivers the closing of the channel as an error code instead of an exception, which
    // gives the loop its normal way out.
    auto [ec, event] = co_await events->async_receive(net::as_tuple(net::use_awaitable));
    if (ec) co_return;
    const auto* server_event = std::get_if<StreamServerEvent>(&event);
    // The tests must run in this order: the event is a server event, that event holds a value, and
    // the value is a kline. A server event without a value therefore counts as other.
    if (server_event != nullptr && *server_event &&
        std::holds_alternative<talvor::proto::KlineEvent>(**server_event)) {
      counters.klines.fetch_add(1, std::memory_order_relaxed);
    } else {
      counters.other.fetch_add(1, std::memory_order_relaxed);
    }
  }
}

std::optional<int> parse_seconds(int argc, char** argv) {
  int seconds = 10;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An unknown argument, or --seconds with nothing after it, rejects the whole command line. If
    // the option is repeated, the last value wins.
    if (arg != "--seconds" || i + 1 == argc) return std::nullopt;
    const std::string_view value = argv[++i];
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // The number must use up the whole argument: "10s" stops at the s and is refused, as are 0 and
    // values too large for an int.
    if (ec != std::errc{} || end != value.data() + value.size() || seconds < 1) return std::nullopt;
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const auto seconds = parse_seconds(argc, argv);
  if (!seconds) {
    std::fprintf(stderr, "usage: talvor_bench_live [--seconds N]  (N >= 1, default 10)\n");
    return 2;
  }
  auto identity = talvor::standin::generate_identity("127.0.0.1");
  if (!identity) {
    std::fprintf(stderr, "identity: %s\n", identity.error().c_str());
    return 1;
  }
  talvor::standin::WsStandin server(*identity, kToken);
  server.set_behaviour(talvor::standin::WsBehaviour::Flood);
  server.set_flood_frame(kKlineFrame);
  const auto port = server.listen();
  server.start();

  // The shared runtime: two threads, as the application runs it.
  net::io_context runtime;
  // Keeps run() from returning while the queue is empty. Without it both threads could exit before
  // the forwarder is spawned, and nothing would drain the channel.
  auto work = std::make_optional(net::make_work_guard(runtime));
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) threads.emplace_back([&runtime] { runtime.run(); });

  Counters counters;
  auto events = std::make_shared<StreamEventChannel>(runtime, talvor::client::kStreamEventCapacity);
  net::co_spawn(runtime, forward(events, counters), net::detached);

  const double rss_before = resident_mib();
  std::printf("kline flood over TLS on 127.0.0.1 for %d s, channel of %zu\n", *seconds,
              talvor::client::kStreamEventCapacity);
  std::printf("%6s %14s %14s %12s\n", "second", "events/s", "events total", "RSS MiB");
  std::printf("%6s %14s %14s %12.1f\n", "start", "-", "-", rss_before);

  // Taken before the stream is spawned, so the first second also includes connecting and the TLS
  // handshake.
  const auto started = std::chrono::steady_clock::now();
  std::optional stream = talvor::client::LiveStream::spawn(
      runtime.get_executor(), {"127.0.0.1", talvor::json::Secret(kToken), identity->pin, port},
      events);

  std::uint64_t last_total = 0;
  double rss_min = rss_before;
  double rss_max = rss_before;
  double rss_after_first = 0;
  for (int second = 1; second <= *seconds; ++second) {
    // Each wake-up is set from the fixed start, so the time spent printing does not add up: row 3
    // is due at 3 s whatever the earlier rows took.
    std::this_thread::sleep_until(started + std::chrono::seconds(second));
    const auto total = counters.klines.load(std::memory_order_relaxed);
    const double rss = resident_mib();
    // Growth is measured from here rather than from rss_before, which leaves out what setting up
    // the connection allocates.
    if (second == 1) rss_after_first = rss;
    rss_min = std::min(rss_min, rss);
    rss_max = std::max(rss_max, rss);
    std::printf("%6d %14llu %14llu %12.1f\n", second,
                static_cast<unsigned long long>(total - last_total),
                static_cast<unsigned long long>(total), rss);
    std::fflush(stdout);
    last_total = total;
  }
  const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
  // Read before the teardown, so memory freed there cannot hide growth.
  const double rss_end = resident_mib();

  // The stream goes before the channel it feeds. Closing the channel ends the forwarder's wait,
  // and stop() makes run() return even if handlers remain. The joins must come before main
  // returns, because the threads use its local runtime and counters.
  stream.reset();
  events->close();
  work.reset();
  runtime.stop();
  for (auto& thread : threads) thread.join();
  server.stop();

  // last_total is the count at the final tick, so klines that arrive during shutdown do not enter
  // the mean.
  std::printf("\nmean %.0f events/s through the channel (%llu klines in %.2f s)\n",
              static_cast<double>(last_total) / elapsed.count(),
              static_cast<unsigned long long>(last_total), elapsed.count());
  std::printf("frames the stand-in wrote: %llu; connects/disconnects seen: %llu\n",
              static_cast<unsigned long long>(server.flood_frames_sent()),
              static_cast<unsigned long long>(counters.other.load()));
  std::printf(
      "RSS MiB: before %.1f, after 1 s %.1f, at the end %.1f (min %.1f, max %.1f); "
      "growth after the first second %+.1f\n",
      rss_before, rss_after_first, rss_end, rss_min, rss_max, rss_end - rss_after_first);
  return 0;
}
