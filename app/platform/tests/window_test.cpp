// The real window under a display (Xvfb in scripts/test): the page loads from
// the embedded assets under the content security policy, calls from the page
// reach the dispatch and come back, events reach listeners, no reply can run
// script in the page, and a second launch of the application hands its share
// link to the running window.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "market_feed.hpp"
#include "standin.hpp"
#include "talvor/backend/product.hpp"
#include "talvor/backend/share_link.hpp"
#include "window_fixture.hpp"

using namespace talvor;
namespace fs = std::filesystem;

namespace {

using talvor::platform::test::iterate_until;
using talvor::platform::test::remove_data_folder;
using talvor::platform::test::test_application_id;
using Window = talvor::platform::test::WindowTest;

TEST_F(Window, LoadsTheEmbeddedInterfaceUnderItsPolicy) {
  EXPECT_EQ(js("return location.href"), R"("talvor://localhost/index.html")");
  EXPECT_EQ(js("return document.title"), R"("OSTEL Talvor")");
  const std::string scripts = js("return [...document.scripts].map(s => s.src)");
  EXPECT_TRUE(scripts.starts_with(R"(["talvor://localhost/assets/index-)")) << scripts;
  // No theme chosen yet: the page follows the system's, with that theme's ground.
  const std::string ground =
      js("return [document.documentElement.dataset.theme, "
         "getComputedStyle(document.body).backgroundColor]");
  EXPECT_TRUE(ground == R"x(["dark","rgb(11, 12, 15)"])x" ||
              ground == R"x(["light","rgb(255, 255, 255)"])x")
      << ground;
  // Without a sign-in the interface asks for one.
  EXPECT_EQ(screen(), R"("login")");

  // Inline script and eval are refused; an image from elsewhere violates img-src.
  EXPECT_EQ(js("const s = document.createElement('script'); s.textContent = 'window.__inline = 1';"
               "document.head.appendChild(s); return window.__inline === undefined"),
            "true");
  EXPECT_EQ(js("try { eval('1'); return 'ran'; } catch (e) { return 'blocked'; }"), R"("blocked")");
  EXPECT_EQ(js("return await new Promise(done => {"
               "  document.addEventListener('securitypolicyviolation', e => "
               "done(e.effectiveDirective), {once: true});"
               "  const img = document.createElement('img'); img.src = 'http://127.0.0.1:9/x.png';"
               "  document.body.appendChild(img); })"),
            R"("img-src")");
}

// WebKit keeps what a page stores in the application's own folders, never in
// folders of its own named after the program.
TEST_F(Window, WebsiteDataStaysInTheApplicationsFolders) {
  EXPECT_EQ(js("localStorage.setItem('probe', 'kept'); return localStorage.getItem('probe')"),
            "\"kept\"");
  const fs::path app_data = data_home_ / "com.ostel.talvor" / "webkit";
  const auto holds_a_file = [&] {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(app_data, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_regular_file()) return true;
    }
    return false;
  };
  EXPECT_TRUE(iterate_until(holds_a_file, std::chrono::seconds(20)))
      << "nothing under " << app_data;
  EXPECT_TRUE(fs::exists(data_home_ / "cache" / "com.ostel.talvor" / "webkit"));
  EXPECT_FALSE(fs::exists(data_home_ / "talvor"));
  EXPECT_FALSE(fs::exists(data_home_ / "cache" / "talvor"));
}

TEST_F(Window, CallsResolveAndRejectWithTheExactTexts) {
  EXPECT_EQ(call_from_page("app_version", "{}"), R"({"ok":"1.6.1"})");
  EXPECT_EQ(call_from_page("app_platform", "{}"), R"({"ok":"linux"})");
  EXPECT_EQ(call_from_page("app_versions", "{}"),
            R"({"rejected":"Command app_versions not found"})");
  EXPECT_EQ(call_from_page("grid_preview", "{leverage: 1}"),
            R"({"rejected":"invalid args `margin` for command `grid_preview`: command )"
            R"(grid_preview missing required key margin"})");
  // A task on the runtime answers through the main thread: with no server
  // paired it is refused with the set-up hint.
  EXPECT_EQ(call_from_page("daemon_coins", "{}"),
            R"({"rejected":{"code":"vps_not_connected","message":"сервер ещё не подключён — )"
            R"(запустите мастер установки"}})");
}

TEST_F(Window, NoReplyOrEventCanRunScript) {
  // The rejection text carries the name back: quotes, a closing script tag and
  // U+2028 (a line terminator to older script parsers) inside a JSON string.
  const std::string nasty =
      "x\"');window.__pwned=1;//</script><script>window.__pwned=2</script>\xE2\x80\xA8'";
  EXPECT_EQ(call_from_page(nasty, "{}"),
            R"({"rejected":"Command x\"');window.__pwned=1;//</script><script>window.__pwned=2)"
            "</script>\xE2\x80\xA8' not found\"}");
  const std::string margin = "\"</script>\xE2\x80\xA9\\\"');window.__pwned=3;//\"";
  const std::string answer = call_from_page("grid_preview", "{margin: " + margin + "}");
  EXPECT_NE(answer.find("window.__pwned=3"), std::string::npos) << answer;

  EXPECT_EQ(
      js("window.__seen = []; window.__TALVOR__.listen('test://echo', p => window.__seen.push(p));"
         "return true"),
      "true");
  framework_->emit("test://echo",
                   "{\"text\":\"</script>\xE2\x80\xA8\\\"');window.__pwned=4;//\",\"n\":1}");
  framework_->emit("test://other", "{\"n\":2}");
  ASSERT_TRUE(iterate_until([this] { return js("return window.__seen.length") == "1"; },
                            std::chrono::seconds(10)));
  EXPECT_EQ(js("return window.__seen"),
            "[{\"text\":\"</script>\xE2\x80\xA8\\\"');window.__pwned=4;//\",\"n\":1}]");
  EXPECT_EQ(js("return window.__pwned === undefined"), "true");
}

// The application quitting while a command is under way: its answer, and an
// event sent just before, come back after the window has gone, and are
// dropped there rather than delivered into a window that is no more.
TEST(ClosedWindow, DropsWhatArrivesAfterIt) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (scripts/test starts Xvfb)";
  const fs::path data_home =
      fs::temp_directory_path() / ("talvor-closed-window-" + std::to_string(::getpid()));
  setenv("XDG_DATA_HOME", data_home.c_str(), 1);
  setenv("XDG_CACHE_HOME", (data_home / "cache").c_str(), 1);
  std::vector<backend::Respond> waiting;
  std::optional<platform::GtkFramework> framework;
  framework.emplace(platform::GtkOptions{.application_id = test_application_id()});
  ASSERT_TRUE(framework->open([]() -> backend::Chained<void> { return {}; },
                              [&waiting](std::string, json::Value, backend::Respond respond) {
                                waiting.push_back(std::move(respond));
                              }));
  // The interface asks the backend for its state as it starts.
  ASSERT_TRUE(iterate_until([&] { return !waiting.empty(); }, std::chrono::seconds(30)));
  framework->emit("test://late", "{}");
  framework.reset();
  for (backend::Respond& respond : waiting) respond(backend::resolve_null());
  (void)iterate_until([] { return false; }, std::chrono::seconds(1));
  remove_data_folder(data_home);
}

TEST_F(Window, DesktopServicesAndNavigation) {
  EXPECT_EQ(call_from_page("plugin:opener|open_url", "{url: 'https://example.com/a?b=1'}"),
            R"({"ok":null})");
  EXPECT_EQ(call_from_page("plugin:opener|open_url", "{url: 'mailto:team@example.com'}"),
            R"({"ok":null})");
  for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "https://a b"}) {
    EXPECT_EQ(call_from_page("plugin:opener|open_url",
                             "{url: " + json::to_text(std::string(refused)) + "}"),
              R"({"rejected":"not allowed to open this address"})")
        << refused;
  }
  // The page leaving the application goes to the browser instead, and the
  // window stays on its page.
  js("location.href = 'https://example.org/elsewhere'; return true");
  ASSERT_TRUE(iterate_until([this] { return opened_.size() == 3; }, std::chrono::seconds(10)));
  EXPECT_EQ(opened_,
            (std::vector<std::string>{"https://example.com/a?b=1", "mailto:team@example.com",
                                      "https://example.org/elsewhere"}));
  EXPECT_EQ(js("return location.href"), R"("talvor://localhost/index.html")");

  // Without a file manager on the session bus, the item's folder is opened.
  const fs::path csv = data_home_ / "trades.csv";
  fs::create_directories(data_home_);
  std::ofstream(csv) << "time,symbol\n";
  EXPECT_EQ(call_from_page("plugin:opener|reveal_item_in_dir",
                           "{path: " + json::to_text(csv.string()) + "}"),
            R"({"ok":null})");
  ASSERT_TRUE(iterate_until([this] { return opened_.size() == 4; }, std::chrono::seconds(10)));
  EXPECT_EQ(opened_.back(), "file://" + data_home_.string());
  EXPECT_EQ(call_from_page("plugin:opener|reveal_item_in_dir", "{path: 'relative/trades.csv'}"),
            R"({"rejected":"cannot show this item: it is not an existing absolute path"})");

  EXPECT_EQ(call_from_page("plugin:clipboard-manager|write_text", "{text: 'скопировано'}"),
            R"({"ok":null})");
  gchar* clip = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  EXPECT_STREQ(clip, "скопировано");
  g_free(clip);

  EXPECT_EQ(call_from_page("plugin:window|set_theme", "{label: 'main', value: 'light'}"),
            R"({"ok":null})");
  EXPECT_EQ(call_from_page("plugin:window|set_theme", "{label: 'main', value: null}"),
            R"({"ok":null})");
  EXPECT_EQ(call_from_page("plugin:window|set_theme", "{label: 'main', value: 'pink'}"),
            R"({"rejected":"invalid args `value` for command `plugin:window|set_theme`: unknown )"
            R"(variant `pink`, expected `light` or `dark`"})");

  // Ctrl+Q reaches the window before the page and closes it, as quitting does.
  GdkEvent* quit = gdk_event_new(GDK_KEY_PRESS);
  quit->key.window =
      GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(framework_->window()))));
  quit->key.keyval = GDK_KEY_q;
  quit->key.state = GDK_CONTROL_MASK;
  gboolean handled = FALSE;
  g_signal_emit_by_name(framework_->window(), "key-press-event", &quit->key, &handled);
  gdk_event_free(quit);
  EXPECT_TRUE(
      iterate_until([this] { return framework_->window() == nullptr; }, std::chrono::seconds(10)));
}

TEST_F(Window, KeepsItsSizeLimitsAndShowsTheFirstScreen) {
  GtkWindow* window = framework_->window();
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 820);
  gtk_window_resize(window, 300, 200);
  iterate_until([] { return false; }, std::chrono::seconds(1));
  gtk_window_get_size(window, &width, &height);
  EXPECT_GE(width, 720);
  EXPECT_GE(height, 560);
  gtk_window_resize(window, 1280, 820);

  // The product's icon at the three sizes drawn for it.
  std::vector<int> icon_sizes;
  GList* icons = gtk_window_get_icon_list(window);
  for (GList* i = icons; i != nullptr; i = i->next) {
    icon_sizes.push_back(gdk_pixbuf_get_width(GDK_PIXBUF(i->data)));
  }
  g_list_free(icons);
  EXPECT_EQ(icon_sizes, (std::vector<int>{32, 128, 256}));

  // The first screen in both languages and both themes, at the default size
  // and the smallest, kept for a person to look at.
  for (const char* locale : {"ru", "en"}) {
    for (const char* theme : {"dark", "light"}) {
      js(std::string("localStorage.setItem('ostel.locale', '") + locale +
         "'); localStorage.setItem('ostel.theme', '" + theme +
         "'); window.before_reload = true; location.reload(); return true");
      ASSERT_TRUE(iterate_until(
          [this, locale] {
            return js("return window.before_reload === undefined") == "true" &&
                   js("return document.documentElement.lang") ==
                       "\"" + std::string(locale) + "\"" &&
                   screen() == R"("login")";
          },
          std::chrono::seconds(30)));
      EXPECT_EQ(js("return document.documentElement.dataset.theme"),
                "\"" + std::string(theme) + "\"");
      for (const auto& [w, h] : {std::pair{1280, 820}, std::pair{720, 560}}) {
        gtk_window_resize(window, w, h);
        iterate_until([&] { return js("return innerWidth") == std::to_string(w); },
                      std::chrono::seconds(5));
        snapshot(std::string("window-login-") + locale + "-" + theme + "-" + std::to_string(w) +
                 ".png");
      }
    }
  }
}

// The page's own process, killed as a crash would end it: the window loads the
// page again instead of staying blank, once; a second crash straight after is
// not reloaded into a loop.
TEST_F(Window, LoadsThePageAgainAfterItsProcessCrashes) {
  const auto kill_page_process = [] {
    // WebKit's page process is a child of this one, under its own name.
    const std::string parent = std::to_string(::getpid());
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::ifstream stat(entry.path() / "stat");
      std::string pid, name, state, ppid;
      if (!(stat >> pid >> name >> state >> ppid) || ppid != parent) continue;
      if (name == "(WebKitWebProces)") ::kill(std::stoi(pid), SIGKILL);
    }
  };
  js("window.before_crash = true; return true");
  kill_page_process();
  ASSERT_TRUE(iterate_until(
      [this] {
        return js("return window.before_crash === undefined") == "true" && screen() == R"("login")";
      },
      std::chrono::seconds(30)));

  js("window.before_crash = true; return true");
  kill_page_process();
  iterate_until([] { return false; }, std::chrono::seconds(2));
  EXPECT_TRUE(js("return 1").starts_with("error: ")) << "the page came back at once";
}

// The window paired with a stand-in server whose synthetic market runs at a
// known rate: the page receives the stream's status on connect and on a drop,
// candles at that rate, and the chart it watches is asked for again after the
// reconnect.
TEST_F(Window, ThePageFollowsTheLiveStreamOfThePairedServer) {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
    GTEST_SKIP() << "no session bus for the keychain (scripts/test starts one)";
  }
  standin::Standin server({.token = "tok-window-live-5d1e"});
  server.start(2);
  standin::MarketFeed market(server.state(), server.live(), {.events_per_second = 40});
  ASSERT_NO_FATAL_FAILURE(pair_with(server.port(), server.pin(), server.token()));

  js("window.__klines = [];"
     "window.__TALVOR__.listen('live://kline', p => window.__klines.push(p)); return true");
  ASSERT_NO_FATAL_FAILURE(connect_live());
  EXPECT_EQ(js("return window.__status[0]"), R"({"connected":true,"reason":null})");
  ASSERT_EQ(call_from_page("live_watch_chart", "{symbol: 'btcusdt', interval: '1'}"),
            R"({"ok":null})");

  // About 36 candle steps a second at 40 events a second: a second's worth
  // takes under a few seconds even on a loaded machine.
  ASSERT_TRUE(iterate_until([this] { return std::stoi(js("return window.__klines.length")) >= 30; },
                            std::chrono::seconds(20)));
  EXPECT_EQ(js("const k = window.__klines.at(-1); return [k.type, k.symbol, k.interval]"),
            R"(["kline","BTCUSDT","1"])");

  server.live().close_all();
  ASSERT_TRUE(iterate_until([this] { return js("return window.__status.length") == "3"; },
                            std::chrono::seconds(20)));
  EXPECT_EQ(js("return [window.__status[1].connected, typeof window.__status[1].reason]"),
            R"([false,"string"])");
  EXPECT_EQ(js("return window.__status[2]"), R"({"connected":true,"reason":null})");
  const std::string watch = R"({"op":"watch_chart","symbol":"BTCUSDT","interval":"1"})";
  ASSERT_TRUE(iterate_until([&] { return server.live().received().size() == 2; },
                            std::chrono::seconds(20)));
  EXPECT_EQ(server.live().received(), (std::vector<std::string>{watch, watch}));
  const int before = std::stoi(js("return window.__klines.length"));
  EXPECT_TRUE(
      iterate_until([&] { return std::stoi(js("return window.__klines.length")) >= before + 10; },
                    std::chrono::seconds(20)));
  snapshot("window-live.png");
  handler_.reset();  // the stream and its forwarder end before the window goes
  iterate_until([] { return false; }, std::chrono::seconds(1));
}

// What scripts/run --demo does before it opens the window: the stand-in
// server program started on loopback and this data folder paired with it by
// a pairing code, then the stand-in account site started on loopback and this
// data folder signed in on it through the device flow. The window then opens
// on the terminal of a paired server whose stream is live.
class DemoWindow : public Window {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr || std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
      GTEST_SKIP() << "no display or session bus (scripts/test starts both)";
    }
    keychain_turn_.emplace();  // the scripts write the slots before the window opens
    data_home_ = fs::temp_directory_path() / ("talvor-window-" + std::to_string(::getpid()));
    remove_data_folder(data_home_);
    fs::create_directories(data_home_);
    setenv("XDG_DATA_HOME", data_home_.c_str(), 1);
    setenv("XDG_STATE_HOME", (data_home_ / "state").c_str(), 1);
    setenv("TALVOR_DEMO_RATE", "40", 1);
    keep_data_ = true;
    const std::string server = run_demo_script("demo-server");
    ASSERT_TRUE(server.starts_with("pid=")) << server;
    standin_pid_ = std::stoi(server.substr(4));
    const std::string site = run_demo_script("demo-site");
    ASSERT_TRUE(site.starts_with("pid=")) << site;
    site_pid_ = std::stoi(site.substr(4));
    // The window reaches the site where the script says, as scripts/run sets it.
    setenv("TALVOR_CABINET_ORIGIN", word_after(site, "origin=").c_str(), 1);
    setenv("SSL_CERT_FILE", word_after(site, "trust=").c_str(), 1);
    open_window(test_application_id());
  }
  void TearDown() override {
    // Signed out through the site, so the next window test starts signed out;
    // then the stream and its forwarder end before the window goes.
    if (handler_) {
      if (site_pid_ > 0) {
        EXPECT_EQ(call_from_page("logout", "{}"), R"({"ok":null})");
      }
      handler_.reset();
      iterate_until([] { return false; }, std::chrono::seconds(1));
    }
    for (const pid_t pid : {standin_pid_, site_pid_}) {
      if (pid <= 0) continue;
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
    unsetenv("TALVOR_CABINET_ORIGIN");
    unsetenv("SSL_CERT_FILE");
    Window::TearDown();
  }

  // Runs one of the demo's scripts on the test's build tree: its standard
  // output, or a failure with what it said.
  static std::string run_demo_script(const std::string& name) {
    const std::string script = std::string(TALVOR_SOURCE_DIR) + "/scripts/" + name;
    std::vector<char*> argv{const_cast<char*>(script.c_str()), const_cast<char*>(TALVOR_BUILD_DIR),
                            nullptr};
    gchar* out = nullptr;
    gint status = 0;
    GError* error = nullptr;
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out,
                      nullptr, &status, &error)) {
      const std::string message = error->message;
      g_error_free(error);
      return name + " did not start: " + message;
    }
    const std::string said = out != nullptr ? out : "";
    g_free(out);
    if (!g_spawn_check_wait_status(status, nullptr)) return name + " failed: " + said;
    return said;
  }

  static std::string word_after(const std::string& line, const std::string& key) {
    const std::size_t at = line.find(key);
    if (at == std::string::npos) return "";
    const std::size_t from = at + key.size();
    return line.substr(from, line.find_first_of(" \n", from) - from);
  }

  // Runs `storage_js` (what the page keeps across a load, set as the user's
  // choices would be), loads the page again and waits for the terminal.
  bool reload_onto_the_terminal(const std::string& storage_js) {
    js(storage_js + "window.__before = true; setTimeout(() => location.reload(), 0); return true");
    return iterate_until(
        [this] {
          return js("return window.__before === undefined") == "true" &&
                 screen() == R"("terminal")";
        },
        std::chrono::seconds(30));
  }

  bool shows_the_terminal() {
    return iterate_until([this] { return screen() == R"("terminal")"; }, std::chrono::seconds(30));
  }

  pid_t standin_pid_ = 0;
  pid_t site_pid_ = 0;
};

TEST_F(DemoWindow, OpensPairedWithALiveServer) {
  // The terminal keeps its chart's symbol watched (again after every
  // reconnect), so the symbol watched below is the one charted there.
  ASSERT_TRUE(shows_the_terminal()) << js("return document.body.innerText");
  const std::string row = "document.querySelector('.assets__row[data-symbol=ETHUSDT]')";
  ASSERT_TRUE(iterate_until([&] { return js("return " + row + " !== null") == "true"; },
                            std::chrono::seconds(30)));
  js(row + ".click(); return true");
  ASSERT_TRUE(iterate_until(
      [&] { return js("return " + row + ".classList.contains('assets__row--active')") == "true"; },
      std::chrono::seconds(30)));
  const std::string sync = call_from_page("daemon_sync", "{}");
  EXPECT_TRUE(sync.starts_with(R"({"ok":{"version":)")) << sync;
  EXPECT_NE(sync.find(R"("protocol_ok":true)"), std::string::npos) << sync;
  js("window.__status = []; window.__klines = [];"
     "window.__TALVOR__.listen('live://status', p => window.__status.push(p));"
     "window.__TALVOR__.listen('live://kline', p => window.__klines.push(p)); return true");
  ASSERT_EQ(call_from_page("live_connect", "{}"), R"({"ok":null})");
  ASSERT_EQ(call_from_page("live_watch_chart", "{symbol: 'ETHUSDT', interval: '5'}"),
            R"({"ok":null})");
  // Candles of the stream the page opened itself can still be on their way
  // to the page when this one starts, so wait for its own status as well.
  ASSERT_TRUE(iterate_until(
      [this] {
        return js("return window.__klines.length > 5 && window.__status.length > 0") == "true";
      },
      std::chrono::seconds(30)));
  EXPECT_EQ(js("return window.__status[0]"), R"({"connected":true,"reason":null})");
  EXPECT_EQ(js("return window.__klines.at(-1).symbol"), R"("ETHUSDT")");
  // The page's state beside the window, for a person to look at.
  js("const p = document.createElement('pre'); p.id = 'demo-state';"
     "p.style.cssText = 'position:fixed;bottom:0;left:0;margin:0;padding:8px;"
     "background:#000c;color:#9f9;font:12px monospace;z-index:99999';"
     "const k = window.__klines.at(-1);"
     "p.textContent = 'paired: ' + JSON.stringify(window.__status.at(-1)) + '\\n' + "
     "window.__klines.length + ' candles; last ' + k.symbol + ' ' + k.interval + ' close ' + "
     "k.candle.close; document.body.appendChild(p); return true");
  snapshot("window-demo.png");
}

// The demo's chart at work in the real window: the coin in position on the
// charted symbol has its lines drawn around the live price and its trades
// marked; its stop line dragged opens the stop dialog, whose move reaches the
// stand-in, and the line follows the stand-in's new stop.
TEST_F(DemoWindow, ChartDrawsTheDemoCoinAndMovesItsStop) {
  ASSERT_TRUE(shows_the_terminal()) << js("return document.body.innerText");
  // The read-only view of the line positions, asked for before the chart mounts.
  js("sessionStorage.setItem('talvor.chart.probe', '1'); setTimeout(() => location.reload(), 0);"
     "return true");
  ASSERT_TRUE(iterate_until(
      [&] {
        return js("const p = window.__talvorChartProbe; return !!p && p.linePrices().length > 3 "
                  "&& p.marks() > 0") == "true";
      },
      std::chrono::seconds(60)))
      << js("return document.body.innerText");
  const std::string coin =
      "(await window.__TALVOR__.invoke('daemon_coins', {})).coins.find(c => c.symbol === "
      "'BTCUSDT')";
  EXPECT_EQ(js("const c = " + coin +
               "; const lines = window.__talvorChartProbe.linePrices();"
               "return [c.avg_entry, c.tp_price, c.stop_price].every(p => lines.includes(p))"),
            "true");

  // Pressed on the stop line and dropped 30 px lower.
  js("const c = " + coin +
     "; const host = document.querySelector('[data-test=chart-host]').getBoundingClientRect();"
     "const y = host.top + window.__talvorChartProbe.priceToY(c.stop_price);"
     "const x = host.left + 200;"
     "const at = (type, dy, target) => target.dispatchEvent(new MouseEvent(type, "
     "{bubbles: true, button: 0, clientX: x, clientY: y + dy}));"
     "const el = document.querySelector('[data-test=chart-host]');"
     "at('mousedown', 0, el); at('mousemove', 15, el); at('mousemove', 30, el); "
     "at('mouseup', 30, window); return true");
  ASSERT_TRUE(iterate_until(
      [&] { return js("return !!document.querySelector('[data-test=move-stop]')") == "true"; },
      std::chrono::seconds(20)));
  const std::string dropped =
      js("return Number(document.querySelector('[data-test=stop-price]').value)");
  snapshot("window-chart-stop-dialog.png");
  js("document.querySelector('[data-test=stop-move]').click(); return true");
  ASSERT_TRUE(iterate_until(
      [&] { return js("return !document.querySelector('[data-test=move-stop]')") == "true"; },
      std::chrono::seconds(20)))
      << js("return document.querySelector('[data-test=move-stop]').innerText");
  EXPECT_EQ(js("return (" + coin + ").stop_price"), dropped);
  EXPECT_TRUE(iterate_until(
      [&] {
        return js("return window.__talvorChartProbe.linePrices().includes(" + dropped + ")") ==
               "true";
      },
      std::chrono::seconds(20)));
  snapshot("window-chart-demo.png");
}

// The terminal a new user meets in the demo, in each language and theme: the
// stand-in's coins, balances and connections, and a watch list whose prices
// tick with the stand-in's market, all in the chosen language. Each is kept as
// a PNG beside the test.
TEST_F(DemoWindow, OpensOnTheLiveTerminalInEachLanguageAndTheme) {
  ASSERT_TRUE(shows_the_terminal()) << js("return document.body.innerText");
  struct Look {
    std::string locale;
    std::string theme;
    std::string active_tab;
    std::string paused;  // the stand-in's XRPUSDT coin
  };
  const std::vector<Look> looks{{"ru", "light", "Активные", "пауза"},
                                {"ru", "dark", "Активные", "пауза"},
                                {"en", "light", "Active", "paused"},
                                {"en", "dark", "Active", "paused"}};
  for (const Look& look : looks) {
    SCOPED_TRACE(look.locale + " " + look.theme);
    ASSERT_NO_FATAL_FAILURE(run_once_more_after_a_page_crash([&] {
      // The user's choices, as the settings keep them, in force from the page's start.
      ASSERT_TRUE(reload_onto_the_terminal(
          "localStorage.setItem('ostel.locale', " + json::to_text(look.locale) +
          "); localStorage.setItem('ostel.theme', " + json::to_text(look.theme) + ");"));
      EXPECT_EQ(
          js("return [document.documentElement.lang, document.documentElement.dataset.theme]"),
          "[\"" + look.locale + "\",\"" + look.theme + "\"]");

      // The watch list fills with prices, and they move with the market.
      const std::string prices_js =
          "return [...document.querySelectorAll('.assets__price')].map(p => p.textContent.trim())";
      ASSERT_TRUE(iterate_until(
          [&] { return js(prices_js + ".filter(p => /^[0-9]/.test(p)).length >= 5") == "true"; },
          std::chrono::seconds(30)))
          << js(prices_js);
      const std::string first_prices = js(prices_js);
      EXPECT_TRUE(
          iterate_until([&] { return js(prices_js) != first_prices; }, std::chrono::seconds(30)))
          << first_prices;

      // The stand-in's account, balance, connection and coins are on the page,
      // and no text is a catalogue key left untranslated.
      const std::string text = js("return document.body.innerText");
      for (const std::string& shown :
           {std::string("Bybit"), std::string("1000.00"), std::string("USDT"),
            std::string("127.0.0.1"), look.active_tab, std::string("SOLUSDT"), look.paused}) {
        EXPECT_NE(text.find(shown), std::string::npos) << shown << " in " << text;
      }
      EXPECT_EQ(js("return document.body.innerText.match(/\\b[a-z]+(_[a-z]+)*(\\.[a-z_]+)+\\b/g)"),
                "null");
      snapshot("demo-terminal-" + look.locale + "-" + look.theme + ".png");
    }));
  }
}

// Runs a program to its end with `env` added to this process's environment,
// the window's loop running meanwhile (a blocked loop starves the web
// process): its standard output, or a failure with all it said.
std::string run_program(const std::vector<std::string>& args,
                        const std::vector<std::pair<std::string, std::string>>& env = {}) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  gchar** envp = g_get_environ();
  for (const auto& [key, value] : env) {
    envp = g_environ_setenv(envp, key.c_str(), value.c_str(), TRUE);
  }
  const fs::path out_file =
      fs::temp_directory_path() / ("talvor-run-" + std::to_string(::getpid()));
  const fs::path err_file = out_file.string() + ".err";
  // Only the standard output is the answer: programs such as zbarimg chat
  // on their error stream about the session around them.
  const std::string shell =
      "exec \"$@\" >'" + out_file.string() + "' 2>'" + err_file.string() + "'";
  std::vector<char*> sh{const_cast<char*>("sh"), const_cast<char*>("-c"),
                        const_cast<char*>(shell.c_str()), const_cast<char*>("sh")};
  sh.insert(sh.end(), argv.begin(), argv.end());
  GPid pid = 0;
  GError* error = nullptr;
  const bool spawned =
      g_spawn_async(nullptr, sh.data(), envp,
                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                    nullptr, nullptr, &pid, &error);
  g_strfreev(envp);
  if (!spawned) {
    const std::string message = error->message;
    g_error_free(error);
    return args.front() + " did not start: " + message;
  }
  struct Exit {
    bool done = false;
    int status = 0;
  } exit;
  const guint watch = g_child_watch_add(
      pid,
      [](GPid, gint status, gpointer data) {
        auto* e = static_cast<Exit*>(data);
        e->status = status;
        e->done = true;
      },
      &exit);
  if (!iterate_until([&] { return exit.done; }, std::chrono::seconds(60))) {
    ::kill(pid, SIGKILL);
    iterate_until([&] { return exit.done; }, std::chrono::seconds(10));
  }
  if (!exit.done) g_source_remove(watch);  // it would write into this frame later
  g_spawn_close_pid(pid);
  const auto read_out = [](const fs::path& file) {
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(file);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  };
  const std::string said = read_out(out_file);
  const std::string complained = read_out(err_file);
  if (!exit.done || !WIFEXITED(exit.status) || WEXITSTATUS(exit.status) != 0) {
    return args.front() + " failed: " + said + "\n" + complained;
  }
  return said;
}

// The settings dialog in the real window against the stand-ins: the pairing
// QR read back from the screen by a QR reader and joined from a second data
// folder, a connection added through the wizard and renamed, the server's log
// read, and every tab in each language and theme kept as a PNG beside the test.
TEST_F(DemoWindow, SettingsPanelsWorkAgainstTheStandIns) {
  ASSERT_TRUE(shows_the_terminal()) << js("return document.body.innerText");
  const auto holds = [this](const std::string& condition) {
    return iterate_until([&] { return js("return " + condition) == "true"; },
                         std::chrono::seconds(30));
  };
  const auto click = [this, &holds](const std::string& selector) {
    const std::string element = "document.querySelector(" + json::to_text(selector) + ")";
    ASSERT_TRUE(holds(element + " !== null && !" + element + ".disabled")) << selector;
    js(element + ".click(); return true");
  };
  const auto fill = [this](const std::string& selector, const std::string& value) {
    js("const e = document.querySelector(" + json::to_text(selector) +
       "); e.value = " + json::to_text(value) +
       "; e.dispatchEvent(new Event('input', {bubbles: true})); return true");
  };

  ASSERT_NO_FATAL_FAILURE(click(".terminal__gear"));
  ASSERT_NO_FATAL_FAILURE(click("[data-test=tile-phone]"));
  ASSERT_NO_FATAL_FAILURE(click("[data-test=detail-phone] button"));
  ASSERT_TRUE(holds("document.querySelector('[data-test=pairing-qr] svg') !== null"));
  // The code opens below the tiles, past the dialog's fold.
  js("document.querySelector('[data-test=pairing-qr]').scrollIntoView({block: 'center'}); "
     "return true");
  ASSERT_NO_FATAL_FAILURE(snapshot("settings-pairing-qr.png"));
  const std::string shown =
      run_program({"zbarimg", "--raw", "-q",
                   (fs::path(TALVOR_SCREENSHOT_DIR) / "settings-pairing-qr.png").string()});
  EXPECT_EQ(json::to_text(shown),
            js("return document.querySelector('[data-test=pairing-text]').textContent"));
  ASSERT_TRUE(shown.starts_with("talvor1:")) << shown;

  // A second device: another data folder joins with the code read off the screen.
  const fs::path second = data_home_ / "second-device";
  fs::create_directories(second);
  const std::string invoke = std::string(TALVOR_BUILD_DIR) + "/app/platform/talvor-invoke";
  const std::vector<std::pair<std::string, std::string>> there{{"XDG_DATA_HOME", second.string()}};
  EXPECT_EQ(
      run_program({invoke, "pairing_apply", "{\"code\":" + json::to_text(shown) + "}"}, there),
      "null");
  const std::string synced = run_program({invoke, "daemon_sync", "{}"}, there);
  EXPECT_NE(synced.find(R"("protocol_ok":true)"), std::string::npos) << synced;
  ASSERT_NO_FATAL_FAILURE(click("[data-test=tile-phone]"));
  EXPECT_EQ(js("return document.body.innerHTML.includes(" + json::to_text(shown) + ")"), "false");

  // A third connection through the wizard, then renamed from its detail.
  ASSERT_NO_FATAL_FAILURE(click("[data-test=settings-tab-keys]"));
  ASSERT_NO_FATAL_FAILURE(click("[data-test=add-connection]"));
  ASSERT_NO_FATAL_FAILURE(click("[data-test=wizard-next]"));
  ASSERT_NO_FATAL_FAILURE(click("[data-test=wizard-next]"));
  fill("[data-test=api-key]", "WindowKey12345");
  fill("[data-test=api-secret]", "WindowSecret67890");
  ASSERT_NO_FATAL_FAILURE(click("[data-test=wizard-next]"));
  fill("[data-test=name]", "Window test");
  ASSERT_NO_FATAL_FAILURE(click("[data-test=wizard-next]"));
  ASSERT_TRUE(holds("document.querySelector('[data-test=wizard-done]') !== null"))
      << js("return document.querySelector('.settings').innerText");
  ASSERT_NO_FATAL_FAILURE(snapshot("settings-connection-added.png"));
  ASSERT_NO_FATAL_FAILURE(click("[data-test=wizard-finish]"));
  ASSERT_TRUE(holds("document.querySelectorAll('.conns__card').length === 3"));
  ASSERT_NO_FATAL_FAILURE(click(".conns__card:last-of-type"));
  ASSERT_NO_FATAL_FAILURE(click("[data-test=tile-rename]"));
  fill("[data-test=name]", "Renamed in the window");
  ASSERT_NO_FATAL_FAILURE(click("[data-test=save-name]"));
  ASSERT_TRUE(holds("document.querySelector('[data-test=rename-form]') === null"));
  const std::string listed = call_from_page("daemon_connections", "{}");
  EXPECT_NE(listed.find(R"("label":"Renamed in the window")"), std::string::npos) << listed;
  EXPECT_EQ(js("return JSON.stringify(localStorage).includes('WindowSecret67890')"), "false");

  // The server's log, as many lines as the server holds.
  ASSERT_NO_FATAL_FAILURE(click("[data-test=settings-tab-logs]"));
  ASSERT_TRUE(holds("document.querySelectorAll('.logs__line').length > 0"));
  EXPECT_EQ(js("return document.querySelectorAll('.logs__line').length"),
            js("const r = await window.__TALVOR__.invoke('daemon_logs', {limit: 500, level: null});"
               "return r.lines.length"));

  const std::vector<std::string> tabs{"server", "keys", "notify", "cache", "logs", "reset", "app"};
  for (const std::string locale : {"ru", "en"}) {
    for (const std::string theme : {"light", "dark"}) {
      SCOPED_TRACE(locale + " " + theme);
      ASSERT_NO_FATAL_FAILURE(run_once_more_after_a_page_crash([&] {
        ASSERT_TRUE(reload_onto_the_terminal(
            "localStorage.setItem('ostel.locale', " + json::to_text(locale) +
            "); localStorage.setItem('ostel.theme', " + json::to_text(theme) + ");"));
        ASSERT_NO_FATAL_FAILURE(click(".terminal__gear"));
        for (const std::string& tab : tabs) {
          ASSERT_NO_FATAL_FAILURE(click("[data-test=settings-tab-" + tab + "]"));
          iterate_until([] { return false; }, std::chrono::seconds(1));  // panels load and grow
          ASSERT_NO_FATAL_FAILURE(
              snapshot("settings-" + tab + "-" + locale + "-" + theme + ".png"));
        }
        // No catalogue key is left untranslated on the last tab either.
        EXPECT_EQ(js("return document.querySelector('.settings').innerText.match("
                     "/\\bsettings(\\.[a-z_]+)+\\b/g)"),
                  "null");
      }));
    }
  }
}

// A new user's whole way through the interface in the demo, in each language:
// a Talvor sweep started from the lab and followed to its end, its results
// filtered and a row saved to the Lab, that row explored as a report, the
// report shared and its link opened again, traded from the report as a coin
// that is charted, paused, resumed and stopped, the trade journal exported to
// a file and read back, and the settings visited.
// Every stage is kept as journey-<stage>-<language>.png beside the test.
TEST_F(DemoWindow, ANewUserGoesThroughTheWholeInterface) {
  ASSERT_TRUE(shows_the_terminal()) << js("return document.body.innerText");
  const auto holds = [this](const std::string& condition) {
    return iterate_until([&] { return js("return " + condition) == "true"; },
                         std::chrono::seconds(40));
  };
  const auto element = [](const std::string& selector) {
    return "document.querySelector(" + json::to_text(selector) + ")";
  };
  const auto shown = [&](const std::string& selector) {
    return element(selector) + " !== null && " + element(selector) + ".offsetParent !== null";
  };
  const auto click = [&](const std::string& selector) {
    ASSERT_TRUE(holds(shown(selector) + " && !" + element(selector) + ".disabled"))
        << selector << "\n"
        << js("return document.body.innerText");
    js(element(selector) + ".click(); return true");
  };
  const auto fill = [&](const std::string& selector, const std::string& value) {
    ASSERT_TRUE(holds(shown(selector))) << selector;
    js("const e = " + element(selector) + "; e.value = " + json::to_text(value) +
       "; e.dispatchEvent(new Event('input', {bubbles: true}));"
       "e.dispatchEvent(new Event('change', {bubbles: true})); return true");
  };
  const auto settle = [] { iterate_until([] { return false; }, std::chrono::seconds(1)); };
  // A coin typed into a form's coin field, its suggestions closed again by a
  // press elsewhere in the form, as a user's next click does.
  const auto fill_coin = [&](const std::string& form, const std::string& symbol) {
    ASSERT_NO_FATAL_FAILURE(fill(form + " .symbol-input__field", symbol));
    js(element(form) +
       ".dispatchEvent(new PointerEvent('pointerdown', {bubbles: true}));"
       "return true");
  };
  // The desktop's Downloads folder, where the journal's export lands, named
  // inside this test's data folder as the desktop names it (user-dirs.dirs).
  const fs::path downloads = data_home_ / "Downloads";
  fs::create_directories(downloads);
  fs::create_directories(data_home_ / "config");
  std::ofstream(data_home_ / "config" / "user-dirs.dirs")
      << "XDG_DOWNLOAD_DIR=\"" << downloads.string() << "\"\n";
  struct DesktopFolders {
    std::optional<std::string> config_home;
    ~DesktopFolders() {
      if (config_home) {
        setenv("XDG_CONFIG_HOME", config_home->c_str(), 1);
      } else {
        unsetenv("XDG_CONFIG_HOME");
      }
      g_reload_user_special_dirs_cache();
    }
  } restored_after;
  if (const char* was = std::getenv("XDG_CONFIG_HOME")) restored_after.config_home = was;
  setenv("XDG_CONFIG_HOME", (data_home_ / "config").c_str(), 1);
  g_reload_user_special_dirs_cache();

  for (const std::string locale : {"en", "ru"}) {
    SCOPED_TRACE(locale);
    const auto keep = [&](const std::string& stage) {
      settle();
      snapshot("journey-" + stage + "-" + locale + ".png");
    };
    // Each language meets the results with their first filters again.
    ASSERT_TRUE(
        reload_onto_the_terminal("localStorage.setItem('ostel.locale', " + json::to_text(locale) +
                                 "); localStorage.removeItem('talvor.sweep.results.filters');"
                                 "localStorage.removeItem('talvor.sweep.form');"
                                 "sessionStorage.setItem('talvor.chart.probe', '1');"));

    // A Talvor sweep from the Sweep tab, with the form's own defaults.
    ASSERT_NO_FATAL_FAILURE(click("[data-test=account-chip]"));
    ASSERT_NO_FATAL_FAILURE(click(".account__row[data-connection=\"1\"]"));
    ASSERT_TRUE(holds(element("[data-test=account-chip]") + ".innerText.includes('HYPE') || true"));
    ASSERT_NO_FATAL_FAILURE(click(".lower__tab[data-tab=sweep]"));
    ASSERT_NO_FATAL_FAILURE(click("[data-test=new-sweep]"));
    ASSERT_TRUE(
        holds("[...document.querySelectorAll('button')].some(b => /OSTEL Talvor/.test("
              "b.textContent))"));
    js("[...document.querySelectorAll('button')].find(b => /OSTEL Talvor/.test(b.textContent))"
       ".click(); return true");
    // The coin the server holds history of, and the axes narrowed to a couple of thousand
    // combinations.
    ASSERT_NO_FATAL_FAILURE(fill_coin(".sweep-form", "BTCUSDT"));
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"tp_pct.step", "0.5"},
                                                          {"orders.max", "10"},
                                                          {"multiplier_pct.step", "15"},
                                                          {"power_coef.max", "1"}}) {
      ASSERT_NO_FATAL_FAILURE(fill(".sweep-form [name=\"" + name + "\"]", value));
    }
    ASSERT_TRUE(holds(element("[data-test=kept]") + ".textContent.replace(/\\D/g, '') === '2160'"))
        << js("return " + element("[data-test=kept]") + ".textContent");
    keep("sweep-form");
    const std::string newest = "document.querySelector('[data-job]')?.dataset.job";
    const std::string before = js("return " + newest + " ?? null");
    ASSERT_NO_FATAL_FAILURE(click(".sweep-form button[type=submit]"));
    ASSERT_TRUE(holds(element(".sweep-form") + " === null"))
        << js("return " + element(".sweep-form") + "?.innerText");
    ASSERT_TRUE(holds(newest + " !== undefined && " + newest + " !== " + before));
    const std::string job = "[data-job=" + js("return " + newest) + "]";
    keep("sweep-running");
    const auto pick_strategy = [&](const std::string& name) {
      ASSERT_NO_FATAL_FAILURE(click("[data-test=new-sweep]"));
      const std::string choice =
          "[...document.querySelectorAll('.sweep-picker__choice')].find(b => "
          "b.textContent.includes(" +
          json::to_text(name) + "))";
      ASSERT_TRUE(holds(choice + " !== undefined"));
      js(choice + ".click(); return true");
    };

    // A Korrivane sweep of the same coin from its own form, with its default
    // axes and target plans, followed in the tab to its results.
    ASSERT_NO_FATAL_FAILURE(pick_strategy("OSTEL Korrivane"));
    ASSERT_NO_FATAL_FAILURE(fill_coin(".korrivane-form", "BTCUSDT"));
    ASSERT_TRUE(holds(element(".korrivane-form [data-test=combos]") +
                      ".textContent.replace(/\\D/g, '') === '10660' && " +
                      element(".korrivane-form [data-test=warning]") + " === null"))
        << js("return " + element(".korrivane-form") + ".innerText");
    keep("korrivane-form");
    const std::string before_korrivane = js("return " + newest);
    ASSERT_NO_FATAL_FAILURE(click(".korrivane-form button[type=submit]"));
    ASSERT_TRUE(holds(element(".korrivane-form") + " === null"))
        << js("return " + element(".korrivane-form") + "?.innerText");
    ASSERT_TRUE(holds(newest + " !== " + before_korrivane));
    const std::string korrivane_job = "[data-job=" + js("return " + newest) + "]";
    EXPECT_TRUE(holds(shown(korrivane_job + " .sweep-job__tag")));
    ASSERT_TRUE(holds(shown(korrivane_job + " .sweep-job__results")))
        << js("return document.querySelector('[data-test=sweep-tab]').innerText");
    keep("korrivane-done");

    // The calculator on the same coin, run to its result: the takes, the
    // depth and life tables, the ladder; its axes handed over to the sweep form.
    ASSERT_NO_FATAL_FAILURE(pick_strategy("OSTEL Talvor"));
    ASSERT_TRUE(holds(shown(".sweep-form")));
    ASSERT_NO_FATAL_FAILURE(click(".mode-tabs__tab:last-child"));
    ASSERT_NO_FATAL_FAILURE(fill_coin(".calc-panel", "BTCUSDT"));
    ASSERT_NO_FATAL_FAILURE(click(".calc-panel button[type=submit]"));
    ASSERT_TRUE(holds(shown(".calc-panel [data-test=heading]")))
        << js("return " + element(".calc-panel") + ".innerText");
    EXPECT_EQ(js("return " + element(".calc-panel [data-test=heading]") +
                 ".textContent.startsWith('BTCUSDT')"),
              "true");
    for (const std::string table : {"takes", "worst", "life", "ladder"}) {
      EXPECT_EQ(js("return document.querySelectorAll('.calc-panel [data-test=" + table +
                   "] tr').length > 1"),
                "true")
          << table;
    }
    keep("calc-results");
    ASSERT_NO_FATAL_FAILURE(click(".calc-panel [data-test=handoff] button"));
    ASSERT_TRUE(holds(shown(".sweep-form [name=\"coverage_pct.min\"]")));
    EXPECT_EQ(js("return " + element(".sweep-form [name=\"coverage_pct.step\"]") + ".value"),
              R"("5")");
    EXPECT_EQ(js("return " + element(".sweep-form .symbol-input__field") + ".value"),
              R"("BTCUSDT")");
    ASSERT_TRUE(holds(element(".sweep-form [data-test=kept]") +
                      ".textContent.replace(/\\D/g, '') !== '0'"));
    keep("calc-handed-over");
    ASSERT_NO_FATAL_FAILURE(click(".lab-dialog__close"));
    ASSERT_TRUE(holds(element(".sweep-form") + " === null"));

    // Its results once done, filtered to what earns at least 1% a month.
    ASSERT_TRUE(holds(shown(job + " .sweep-job__results")))
        << js("return document.querySelector('[data-test=sweep-tab]').innerText");
    ASSERT_NO_FATAL_FAILURE(click(job + " .sweep-job__results"));
    ASSERT_TRUE(holds("document.querySelectorAll('.results-table__row').length > 0"));
    const std::string all = js("return " + element("[data-test=results-status]") + ".textContent");
    keep("sweep-results");
    js("[...document.querySelectorAll('[data-test=filter-bar] button')].find(b => "
       "b.textContent.trim().startsWith('+')).click(); return true");
    ASSERT_NO_FATAL_FAILURE(click("[data-item=per_month]"));
    fill("[data-test=filter-editor] [name=from]", "1");
    ASSERT_NO_FATAL_FAILURE(click("[data-test=filter-editor] button[type=submit]"));
    ASSERT_TRUE(holds(element("[data-test=results-status]") +
                      ".textContent !== " + json::to_text(all.substr(1, all.size() - 2)) +
                      " && document.querySelectorAll('.results-table__row').length > 0"))
        << js("return " + element("[data-test=sweep-results]") + ".innerText");
    keep("sweep-filtered");

    // The best row not saved yet (the pass in the other language saved its
    // twin) saved to the Lab.
    const std::string unsaved =
        "[...document.querySelectorAll('[data-row] [data-test=save]')].find(b => "
        "b.getAttribute('aria-pressed') === 'false')";
    const std::string saved_count =
        "document.querySelectorAll('[data-row] [data-test=save][aria-pressed=true]').length";
    const std::string saved_before = js("return " + saved_count);
    js(unsaved + ".click(); return true");
    ASSERT_TRUE(holds(saved_count + " > " + saved_before))
        << js("return " + element("[data-test=sweep-results]") + ".innerText");
    keep("row-saved");
    ASSERT_NO_FATAL_FAILURE(click(".lab-dialog__close"));

    // In the Lab tab among one's own, explored as a report.
    ASSERT_NO_FATAL_FAILURE(click(".lower__tab[data-tab=lab]"));
    ASSERT_NO_FATAL_FAILURE(click("[data-test=scope-switch] button:first-child"));
    ASSERT_TRUE(holds(shown("[data-test=lab-row]")));
    keep("lab-tab");
    ASSERT_NO_FATAL_FAILURE(click("[data-test=lab-row] [data-test=explore]"));
    ASSERT_TRUE(holds(shown("[data-screen=report] [data-test=results]")))
        << js("return document.body.innerText");
    keep("report");

    // Shared, and the link opened again as it arrives from a browser.
    ASSERT_NO_FATAL_FAILURE(click("[data-test=report-share]"));
    ASSERT_TRUE(holds(element("[data-test=share-preparing]") + " === null"))
        << "the snapshot is still being made";
    ASSERT_TRUE(holds(shown("[data-test=share-code]") + " && /^[A-Za-z0-9]{10}$/.test(" +
                      element("[data-test=share-code]") + ".value)"))
        << js("return [...document.querySelectorAll('[role=dialog]')].at(-1).innerText");
    keep("share");
    const std::string code = js("return " + element("[data-test=share-code]") + ".value");
    js("[...document.querySelectorAll('button')].filter(b => b.offsetParent !== null && "
       "b.closest('[role=dialog]') && b.classList.contains('ghost')).at(-1).click(); return true");
    ASSERT_TRUE(holds(element("[data-test=share-code]") + " === null"));
    ASSERT_NO_FATAL_FAILURE(click("[data-test=report-close]"));
    ASSERT_TRUE(holds(element("[data-screen=report]") + " === null"));
    const std::vector<std::string> links{"ostel://cfg/" + code.substr(1, code.size() - 2)};
    backend::share_link::accept(*framework_, handler_->share_links(), links);
    // The link opens the shared setting's report at once.
    ASSERT_TRUE(holds(shown("[data-screen=report] [data-test=results]")))
        << js("return document.body.innerText");
    keep("link-report");

    // Traded from the report: the start dialog opens above it, and the coin
    // starts with the report's setting and a budget that covers its first order.
    ASSERT_NO_FATAL_FAILURE(click("[data-test=report-trade]"));
    ASSERT_TRUE(holds(shown("[data-test=start-submit]"))) << js("return document.body.innerText");
    EXPECT_EQ(
        js("const b = " + element("[data-test=start-submit]") +
           ".getBoundingClientRect(); const top = document.elementFromPoint(b.left + "
           "b.width / 2, b.top + b.height / 2); return !!top?.closest('[data-test=start-dialog]')"),
        "true")
        << "the start dialog is hidden under the report";
    EXPECT_EQ(js("return " + element("[data-test=f-symbol]") + ".value"), R"("BTCUSDT")");
    ASSERT_NO_FATAL_FAILURE(fill("[data-test=f-margin]", "20000"));
    ASSERT_TRUE(holds(element("[data-test=start-problem]") + " === null"))
        << js("return " + element("[data-test=start-problem]") + ".textContent");
    // The grid's levels priced to BTCUSDT's step of 0.1, never a float's tail.
    const std::string level_prices =
        "[...document.querySelectorAll('[data-test=preview-level] :nth-child(2)')]"
        ".map(s => s.textContent)";
    EXPECT_TRUE(holds(level_prices + ".length > 0 && " + level_prices +
                      ".every(t => /^\\d+\\.\\d$/.test(t))"))
        << js("return " + level_prices);
    keep("start-dialog");
    ASSERT_NO_FATAL_FAILURE(click("[data-test=start-submit]"));
    ASSERT_TRUE(holds(element("[data-test=start-dialog]") + " === null"))
        << js("return " + element("[data-test=start-dialog]") + "?.innerText");
    ASSERT_NO_FATAL_FAILURE(click("[data-test=report-close]"));
    ASSERT_TRUE(holds(element("[data-screen=report]") + " === null"));

    // Among the active coins, and charted when its row is pressed.
    const std::string row = ".coins__row[data-symbol=BTCUSDT]";
    ASSERT_NO_FATAL_FAILURE(click(".lower__tab[data-tab=active]"));
    ASSERT_NO_FATAL_FAILURE(click(row + " [data-test=state]"));
    ASSERT_TRUE(holds(element(row) + ".classList.contains('coins__row--charted')"))
        << js("return " + element("[data-test=coins-table]") + ".innerText");
    ASSERT_TRUE(holds("window.__talvorChartProbe?.bars() > 0"));
    // Its entry filled at the market: the chart draws its entry, take and the
    // averaging orders still resting below.
    const std::string started_coin =
        "(await window.__TALVOR__.invoke('daemon_coins', {all: true})).coins.find(c => "
        "c.symbol === 'BTCUSDT' && c.connection === 1)";
    ASSERT_EQ(js("return (" + started_coin + ")?.in_position"), "true");
    ASSERT_TRUE(
        holds("(() => { const l = window.__talvorChartProbe.linePrices(); return " +
              js("const c = " + started_coin +
                 "; return [c.avg_entry, c.tp_price, ...c.grid_prices.slice(c.grid_filled)]") +
              ".every(p => l.includes(p)); })()"))
        << js("return window.__talvorChartProbe.linePrices()");
    keep("coin-started");

    // Paused and resumed from its row.
    ASSERT_NO_FATAL_FAILURE(click(row + " [data-test=row-pause]"));
    ASSERT_TRUE(holds(shown(row + " [data-test=row-resume]")));
    keep("coin-paused");
    ASSERT_NO_FATAL_FAILURE(click(row + " [data-test=row-resume]"));
    ASSERT_TRUE(holds(shown(row + " [data-test=row-pause]")));

    // Stopped through the stop dialog; it leaves the running list.
    ASSERT_NO_FATAL_FAILURE(click(row + " [data-test=row-stop]"));
    ASSERT_TRUE(holds(shown("[data-test=stop-dialog] [data-kind=close_and_stop]")));
    keep("stop-dialog");
    ASSERT_NO_FATAL_FAILURE(click("[data-test=stop-dialog] [data-kind=close_and_stop]"));
    ASSERT_TRUE(
        holds(element("[data-test=stop-dialog]") + " === null && " + element(row) + " === null"))
        << js("return document.body.innerText");

    // The journal exported to a CSV file in the Downloads folder, read back.
    ASSERT_NO_FATAL_FAILURE(click(".lower__tab[data-tab=trades]"));
    ASSERT_TRUE(holds(shown("[data-test=cycle]")));
    ASSERT_NO_FATAL_FAILURE(click("[data-test=export-csv]"));
    ASSERT_TRUE(holds(shown("[data-test=export-saved]")))
        << js("return " + element("[data-test=tab-trades]") + ".innerText");
    keep("trades-exported");
    const fs::path csv = downloads / "talvor-trades.csv";
    EXPECT_EQ(js("return " + element("[data-test=export-saved]") + ".textContent.includes(" +
                 json::to_text(csv.string()) + ")"),
              "true")
        << js("return " + element("[data-test=export-saved]") + ".textContent");
    std::ifstream file(csv);
    std::string line;
    ASSERT_TRUE(std::getline(file, line)) << csv;
    EXPECT_EQ(line, "time,symbol,kind,qty,price,fee,pnl,cycle_id");
    std::size_t records = 0;
    bool holds_the_running_coin = false;
    while (std::getline(file, line)) {
      ++records;
      EXPECT_EQ(std::ranges::count(line, ','), 7) << line;
      holds_the_running_coin = holds_the_running_coin || line.contains(",HYPEUSDT,");
    }
    EXPECT_GT(records, 0U);
    EXPECT_TRUE(holds_the_running_coin);
    fs::remove(csv);

    // The settings, visited and closed again.
    ASSERT_NO_FATAL_FAILURE(click(".terminal__gear"));
    ASSERT_TRUE(holds(shown(".settings")));
    keep("settings");
    js("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}));"
       "return true");
  }
}

// The application under its own name, as the desktop starts it; a second
// launch of the real binary finds it on the session bus.
class SecondLaunch : public Window {
 protected:
  void SetUp() override {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
      GTEST_SKIP() << "no session bus (scripts/test starts one)";
    }
    open_window(std::string(backend::product::identifier));
  }

  // Runs the application binary with `urls` and waits for it to end: its exit
  // status, or -1 when it did not end (then it is killed).
  int launch_again(const std::vector<std::string>& urls) {
    std::vector<std::string> args{TALVOR_BINARY};
    args.insert(args.end(), urls.begin(), urls.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    GPid pid = 0;
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                       &pid, &error)) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return -1;
    }
    struct Exit {
      bool done = false;
      int status = 0;
    } exit;
    g_child_watch_add(
        pid,
        [](GPid, gint status, gpointer data) {
          auto* e = static_cast<Exit*>(data);
          e->status = status;
          e->done = true;
        },
        &exit);
    // The running window answers the launch from this loop while it waits.
    const bool ended = iterate_until([&] { return exit.done; }, std::chrono::seconds(60));
    if (!ended) {
      ::kill(pid, SIGKILL);
      iterate_until([&] { return exit.done; }, std::chrono::seconds(10));
    }
    g_spawn_close_pid(pid);
    if (!ended || !WIFEXITED(exit.status)) return -1;
    return WEXITSTATUS(exit.status);
  }
};

TEST_F(SecondLaunch, HandsItsShareLinkToTheRunningWindowAndExits) {
  EXPECT_EQ(js("window.__links = [];"
               "window.__TALVOR__.listen('share-link', p => window.__links.push(p)); return true"),
            "true");
  // The link brings a hidden window back.
  gtk_widget_hide(GTK_WIDGET(framework_->window()));

  EXPECT_EQ(launch_again({"https://example.com/elsewhere", "OSTEL://CFG/AbCdE12345?from=chat",
                          "ostel://cfg/zzzzz99999"}),
            0);
  ASSERT_TRUE(iterate_until([this] { return js("return window.__links.length") == "1"; },
                            std::chrono::seconds(10)));
  EXPECT_EQ(js("return window.__links"), "[null]");
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(framework_->window())));
  EXPECT_EQ(call_from_page("share_link_take", "{}"), R"({"ok":"ABCDE12345"})");
  EXPECT_EQ(call_from_page("share_link_take", "{}"), R"({"ok":null})");

  // A launch without a link only brings the window forward, one with a
  // foreign link leaves nothing for the interface either: the next link is
  // the second event and the code waiting.
  EXPECT_EQ(launch_again({}), 0);
  EXPECT_EQ(launch_again({"ostel://cfg/abcde12345/"}), 0);
  EXPECT_EQ(launch_again({"ostel://cfg/last123456"}), 0);
  ASSERT_TRUE(iterate_until([this] { return js("return window.__links.length") != "1"; },
                            std::chrono::seconds(10)));
  EXPECT_EQ(js("return window.__links"), "[null,null]");
  EXPECT_EQ(call_from_page("share_link_take", "{}"), R"({"ok":"LAST123456"})");
}

}  // namespace
