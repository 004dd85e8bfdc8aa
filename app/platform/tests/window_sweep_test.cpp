// A whole sweep run as the interface lives it in the real window: the window
// paired with a stand-in server, the page opens the live stream and starts a
// sweep through the bridge, the test moves the server's lab on one stage at a
// time, and the page receives the job's events in order up to done; then it
// reads a page of the rows and deletes the job.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "standin.hpp"
#include "window_fixture.hpp"

using namespace talvor;

namespace {

using talvor::platform::test::iterate_until;
using Window = talvor::platform::test::WindowTest;

// BTCUSDT hourly over a year: 3 x 4 x 5 x 2 x 2 = 240 combinations.
constexpr const char* kSweepRequest =
    R"({"symbol":"BTCUSDT","interval":"60","from_ms":1700000000000,"to_ms":1731536000000,)"
    R"("axes":{"rsi_period":{"min":10,"max":14,"step":2},"rsi_entry":{"min":20,"max":35,)"
    R"("step":5},"tp_pct":{"min":0.5,"max":2.5,"step":0.5},"orders":{"min":4,"max":5,)"
    R"("step":1},"coverage_pct":{"min":10,"max":20,"step":10},"multiplier_pct":{"min":10,)"
    R"("max":10,"step":1},"log_coef":{"min":1,"max":1,"step":1}},"adx_period":0,)"
    R"("adx_threshold":0,"margin":100,"leverage":5,"min_trade_days":12,"oos_pct":20})";

class SweepWindow : public Window {
 protected:
  // How many `live://job` events of the job the page holds.
  int events_seen() { return std::stoi(js("return window.__jobs.length")); }

  // Waits until the page holds `count` events of the job.
  bool page_holds(int count) {
    return iterate_until([&] { return events_seen() >= count; }, std::chrono::seconds(20)) &&
           events_seen() == count;
  }
};

TEST_F(SweepWindow, ThePageFollowsASweepFromItsStartToItsRowsAndDeletesIt) {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
    GTEST_SKIP() << "no session bus for the keychain (scripts/test starts one)";
  }
  standin::Standin server({.token = "tok-window-sweep-7c2a"});
  server.start(2);
  ASSERT_NO_FATAL_FAILURE(pair_with(server.port(), server.pin(), server.token()));

  // The stream is up before the sweep starts, so its queued event reaches the page.
  js("window.__events = [];"
     "window.__TALVOR__.listen('live://job', p => window.__events.push(p));"
     "Object.defineProperty(window, '__jobs', {get: () => window.__events.filter("
     "  e => e.id === window.__job)}); return true");
  ASSERT_NO_FATAL_FAILURE(connect_live());
  ASSERT_EQ(js("return window.__status[0]"), R"({"connected":true,"reason":null})");

  const std::string started =
      js("const r = await window.__TALVOR__.invoke('daemon_sweep_start', {request: " +
         std::string(kSweepRequest) + "}); window.__job = r.id; return r");
  ASSERT_TRUE(started.starts_with(R"({"id":)")) << started;
  const std::string id = js("return window.__job");

  // Queued first, then one event per stage the test takes, each seen before
  // the next step so the order on the page is the order the server made.
  ASSERT_TRUE(page_holds(1)) << js("return window.__events");
  int steps = 0;
  while (js("return window.__jobs.at(-1).status") != R"("done")") {
    ASSERT_LT(steps, 30) << "the sweep did not end: " << js("return window.__jobs");
    ASSERT_TRUE(server.step_lab());
    ++steps;
    ASSERT_TRUE(page_holds(steps + 1)) << js("return window.__jobs");
  }
  EXPECT_FALSE(server.step_lab());  // nothing was left to run

  // Loading, nine shares of the simulation, done.
  ASSERT_EQ(steps, 11);
  EXPECT_EQ(js("return window.__jobs[0]"),
            R"({"type":"job","id":)" + id +
                R"(,"status":"queued","progress":0,"stage":"в очереди","stage_code":"queued"})");
  EXPECT_EQ(js("return window.__jobs[1]"),
            R"({"type":"job","id":)" + id +
                R"(,"status":"running","progress":0,"stage":"загрузка свечей",)"
                R"("stage_code":"loading_candles"})");
  EXPECT_EQ(js("return window.__jobs.slice(2, -1).map(e => [e.status, e.stage_code, "
               "e.stage_params.total]).filter(([s, c, t]) => s !== 'running' || "
               "c !== 'simulating' || t !== 240)"),
            "[]");
  EXPECT_EQ(js("return window.__jobs.at(-1)"),
            R"({"type":"job","id":)" + id +
                R"(,"status":"done","progress":100,"stage":"готово","stage_code":"done"})");
  // Progress and the rows made rise with every simulating step.
  EXPECT_EQ(js("const s = window.__jobs.slice(1); return s.every((e, i) => i === 0 || "
               "e.progress > s[i - 1].progress)"),
            "true");
  EXPECT_EQ(js("const d = window.__jobs.slice(2, -1).map(e => e.stage_params.done);"
               "return d.every((n, i) => n > 0 && n < 240 && (i === 0 || n > d[i - 1]))"),
            "true");
  EXPECT_EQ(js("return window.__events.length === window.__jobs.length"), "true");

  // The finished job's rows: a page of the best ten out of 240.
  EXPECT_EQ(js("const p = await window.__TALVOR__.invoke('daemon_sweep_rows', {id: window.__job,"
               "  query: ['net_profit', true, 0, 10, false, false, 0]});"
               "return [p.total, p.filtered, p.rows.length, p.rows.every((r, i) => i === 0 || "
               "r.net_profit <= p.rows[i - 1].net_profit)]"),
            "[240,240,10,true]");

  EXPECT_EQ(call_from_page("daemon_job_delete", "{id: " + id + "}"), R"({"ok":null})");
  EXPECT_EQ(js("const r = await window.__TALVOR__.invoke('daemon_jobs', {});"
               "return r.jobs.some(j => j.id === window.__job)"),
            "false");
  EXPECT_EQ(call_from_page("daemon_sweep_rows",
                           "{id: " + id + ", query: ['net_profit', true, 0, 10, false, false, 0]}"),
            R"({"rejected":{"code":"job_not_found","message":"задача не найдена"}})");

  handler_.reset();  // the stream and its forwarder end before the window goes
  iterate_until([] { return false; }, std::chrono::seconds(1));
}

}  // namespace
