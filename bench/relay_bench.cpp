// The live relay end to end: the stand-in server sends kline frames over TLS
// on loopback at a set rate, the application's live stream reads them, the
// forwarder emits each as live://kline, and a listener in the real webview's
// page counts it and measures how long it took from the server's send to the
// page's handler (the send time travels in the candle's turnover, in
// microseconds of the wall clock; the page reads the same clock, which it
// ticks in whole milliseconds). Prints each second the events the page
// received and the resident memory of the process tree (this process and
// WebKit's helper processes, whose page heap the garbage collector empties
// now and then) and of this process alone, then the totals and the latency's
// p50 and p99.
//   talvor_bench_relay [--seconds N] [--rate EVENTS_PER_SECOND]   (60, 12000)
// Needs a display and a Secret Service (the pairing token is stored there):
//   testing/display/with-display testing/keyring/with-keyring build/release/bench/talvor_bench_relay
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "standin.hpp"
#include "talvor/backend/invoke.hpp"
#include "talvor/backend/pairing.hpp"
#include "talvor/platform/gtk_framework.hpp"
#include "webview_probe.hpp"

namespace fs = std::filesystem;
using namespace talvor;

namespace {

// This process alone: the backend, without WebKit's helper processes.
long self_rss_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return 0;
}

std::int64_t wall_us() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

std::string kline_frame(std::int64_t sent_us) {
  return R"({"type":"kline","symbol":"BTCUSDT","interval":"1","candle":{"start_ts_ms":)"
         R"(1700000000000,"open":42150.5,"high":42188,"low":42101.25,"close":42170.75,)"
         R"("volume":183.42,"turnover":)" +
         std::to_string(sent_us) + R"(},"confirm":false})";
}

template <class N>
bool read_number(std::string_view text, N& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size() && out > 0;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 60;
  int rate = 12'000;
  for (int i = 1; i < argc; i += 2) {
    const std::string_view flag = argv[i];
    const bool ok = i + 1 < argc && ((flag == "--seconds" && read_number(argv[i + 1], seconds)) ||
                                     (flag == "--rate" && read_number(argv[i + 1], rate)));
    if (!ok) {
      std::fprintf(stderr, "usage: talvor_bench_relay [--seconds N] [--rate EVENTS_PER_SECOND]\n");
      return 2;
    }
  }
  const fs::path data_home =
      fs::temp_directory_path() / ("talvor-relay-" + std::to_string(getpid()));
  setenv("XDG_DATA_HOME", data_home.c_str(), 1);
  setenv("XDG_CACHE_HOME", (data_home / "cache").c_str(), 1);
  gtk_init(nullptr, nullptr);

  standin::Standin server({.token = "bench-relay-token-" + std::to_string(getpid())});
  server.start(2);

  platform::GtkFramework framework(
      platform::GtkOptions{.account_site_origin = "https://talvor.ostel.app",
                           .application_id = "com.ostel.talvor.bench.relay"});
  backend::Runtime runtime(std::max(2u, std::thread::hardware_concurrency()));
  backend::InvokeHandler handler(framework, runtime.executor());
  framework.build_context();
  framework.open(
      [&]() -> backend::Chained<void> {
        auto state = backend::setup_app(framework, handler.share_links(), stderr);
        if (!state) return std::unexpected(state.error());
        handler.manage(std::move(*state));
        return {};
      },
      [&](std::string command, json::Value args, backend::Respond respond) {
        backend::invoke(handler, std::move(command), std::move(args), std::move(respond));
      });
  WebKitWebView* view = framework.web_view();
  iterate_until([&] {
    const char* uri = webkit_web_view_get_uri(view);
    return uri != nullptr && std::string_view(uri).starts_with("talvor:") &&
           !webkit_web_view_is_loading(view);
  });

  const std::string code = backend::Pairing::encode({"127.0.0.1", server.port(), server.pin(),
                                                     json::Secret(server.token())})
                               .reveal();
  const std::string paired =
      run_js(view,
             "await new Promise(r => { const w = () => window.__TALVOR__ ? r() : setTimeout(w, 5); "
             "w(); });"
             "await window.__TALVOR__.invoke('pairing_apply', {code: " +
                 json::to_text(code) +
                 "});"
                 "window.__lat = new Float64Array(1 << 23); window.__n = 0; window.__up = false;"
                 "window.__TALVOR__.listen('live://status', p => { window.__up = p.connected; });"
                 "window.__TALVOR__.listen('live://kline', p => {"
                 "  const now = performance.timeOrigin + performance.now();"
                 "  window.__lat[window.__n++ & ((1 << 23) - 1)] = now - p.candle.turnover / 1000;"
                 "});"
                 "await window.__TALVOR__.invoke('live_connect');"
                 "await new Promise(r => { const w = () => window.__up ? r() : setTimeout(w, 5); "
                 "w(); });"
                 "return 'paired'");
  if (paired != "paired") {
    std::fprintf(stderr, "could not pair and connect: %s\n", paired.c_str());
    return 1;
  }

  std::printf("kline frames at %d/s for %d s: stand-in -> TLS -> live stream -> relay -> page\n",
              rate, seconds);
  std::printf("%6s %12s %12s %12s %12s\n", "second", "sent/s", "received/s", "RSS MiB",
              "own RSS MiB");
  std::atomic<bool> sending{true};
  std::atomic<std::uint64_t> sent{0};
  std::thread sender([&] {
    // Batches every millisecond, each of the frames due by then.
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t due = 0;
    for (auto tick = start; sending.load();) {
      tick += std::chrono::milliseconds(1);
      std::this_thread::sleep_until(tick);
      const double elapsed = std::chrono::duration<double>(tick - start).count();
      const auto target = static_cast<std::uint64_t>(elapsed * rate);
      for (; due < target; ++due) server.live().broadcast(kline_frame(wall_us()));
      sent.store(due);
    }
  });

  const auto started = std::chrono::steady_clock::now();
  long rss_first = 0;
  long rss_last = 0;
  std::uint64_t last_sent = 0;
  long last_received = 0;
  for (int second = 1; second <= seconds; ++second) {
    const auto until = started + std::chrono::seconds(second);
    iterate_until([&] { return std::chrono::steady_clock::now() >= until; });
    const long received = std::stol(run_js(view, "return String(window.__n)"));
    const long rss = tree_rss_kb();
    if (second == 1) rss_first = rss;
    rss_last = rss;
    const std::uint64_t now_sent = sent.load();
    std::printf("%6d %12llu %12ld %12.1f %12.1f\n", second,
                static_cast<unsigned long long>(now_sent - last_sent), received - last_received,
                static_cast<double>(rss) / 1024, static_cast<double>(self_rss_kb()) / 1024);
    std::fflush(stdout);
    last_sent = now_sent;
    last_received = received;
  }
  sending.store(false);
  sender.join();
  // Let what is under way arrive.
  const auto drain_until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  iterate_until([&] { return std::chrono::steady_clock::now() >= drain_until; });

  const std::string stats =
      run_js(view,
             "const n = Math.min(window.__n, window.__lat.length);"
             "const l = Array.from(window.__lat.subarray(0, n)).sort((a, b) => a - b);"
             "const at = q => l[Math.min(n - 1, Math.floor(q * n))].toFixed(2);"
             "return [window.__n, at(0.5), at(0.99), at(0.999)].join(' ')");
  unsigned long long received = 0;
  char p50[32] = "", p99[32] = "", p999[32] = "";
  std::sscanf(stats.c_str(), "%llu %31s %31s %31s", &received, p50, p99, p999);
  std::printf("sent %llu, received in the page %llu (%.0f events/s over %d s)\n",
              static_cast<unsigned long long>(sent.load()), received,
              static_cast<double>(received) / seconds, seconds);
  std::printf("latency server send -> page handler: p50 %s ms, p99 %s ms, p99.9 %s ms\n", p50, p99,
              p999);
  std::printf("RSS after the first second %.1f MiB, at the end %.1f MiB\n",
              static_cast<double>(rss_first) / 1024, static_cast<double>(rss_last) / 1024);
  std::fflush(stdout);
  fs::remove_all(data_home);
  std::_Exit(0);
}
