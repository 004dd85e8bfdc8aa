/*
 * Opens the application's real window inside a test process and lets a test drive its page from
 * outside. Everything runs on the GLib main context: a helper starts an asynchronous WebKit call
 * and then turns the loop through iterate_until until the callback has filled in the result. The
 * page queries, the commands and the wait for the first screen are all built on js(), which
 * returns the result as JSON text. open_window has to come first, because it creates the framework
 * and the handler the other methods use, and TearDown takes them down in the reverse order. A file
 * lock held by the fixture makes the tests take turns at the keychain.
 */
#include "window_fixture.hpp"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/file.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <gtest/gtest-spi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "talvor/backend/pairing.hpp"
#include "talvor/backend/run.hpp"

// GTK, fontconfig and JavaScriptCore keep caches for the life of the process
// that the leak checker would report at exit; the window's executables are
// about the window, so leak checking is off there (the sanitizers still check
// the rest).
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}

namespace talvor::platform::test {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// The condition is tested before the clock, so one that already holds succeeds at once. Iterations
// do not block, which lets the limit be noticed even when no event arrives, and the 1 ms sleep
// keeps an idle wait from spinning. The condition may itself turn the loop, as screen() does
// through js(), so a wait can run past its limit by the length of such a call.
bool iterate_until(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    g_main_context_iteration(nullptr, FALSE);
    if (!g_main_context_pending(nullptr)) g_usleep(1000);
  }
  return true;
}

// Tries up to 20 times, 50 ms apart, so about one second in all, because removal can fail while
// another process is still writing into the folder. A folder that does not exist counts as
// removed. After the last attempt it gives up without failing the test.
void remove_data_folder(const fs::path& folder) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::error_code error;
    fs::remove_all(folder, error);
    if (!error) return;
    g_usleep(50'000);
  }
}

// flock blocks until the current holder closes its descriptor. The lock belongs to the open file,
// so a child program that inherited the descriptor would keep it held after this process closed
// its own; O_CLOEXEC prevents that.
KeychainTurn::KeychainTurn()
    : fd_(::open(TALVOR_SCREENSHOT_DIR "/keychain.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
  if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) ADD_FAILURE() << "no turn at the keychain";
}

KeychainTurn::~KeychainTurn() {
  if (fd_ >= 0) ::close(fd_);  // closing lets the next test have its turn
}

// The process id separates test processes and the counter separates windows within one, as in
// "com.ostel.talvor.test.p4242_0". The "p" is needed because a part of an application id may not
// begin with a digit.
std::string test_application_id() {
  static std::atomic<int> count = 0;
  return "com.ostel.talvor.test.p" + std::to_string(::getpid()) + "_" + std::to_string(count++);
}

void WindowTest::open_window(const std::string& application_id,
                             const std::string& account_site_origin) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (scripts/test starts Xvfb)";
  // The turn is taken once and kept when a test opens its window again; TearDown does not give it
  // up.
  if (!keychain_turn_) keychain_turn_.emplace();
  // The name depends on the process id alone, so a window reopened in the same process gets the
  // same folder. With keep_data_ set it then finds what the earlier window saved.
  data_home_ = fs::temp_directory_path() / ("talvor-window-" + std::to_string(::getpid()));
  if (!keep_data_) remove_data_folder(data_home_);
  setenv("XDG_DATA_HOME", data_home_.c_str(), 1);
  setenv("XDG_CACHE_HOME", (data_home_ / "cache").c_str(), 1);
  framework_.emplace(GtkOptions{.account_site_origin = account_site_origin,
                                .launch_uri =
                                    [this](const std::string& u) {
                                      opened_.push_back(u);
                                      return true;
                                    },
                                .application_id = application_id});
  // The handler is built on the framework, so it is created after it and TearDown destroys it
  // before it.
  handler_.emplace(*framework_, runtime_.executor());
  page_crashes_ = 0;
  ASSERT_TRUE(framework_->open(
      [this]() -> backend::Chained<void> {
        auto state = backend::setup_app(*framework_, handler_->share_links());
        if (!state) return std::unexpected(state.error());
        handler_->manage(std::move(*state));
        return {};
      },
      [this](std::string command, json::Value args, backend::Respond respond) {
        // A test ends its handler before its window, and the page keeps
        // calling meanwhile: those calls go unanswered.
        if (!handler_) return;
        backend::invoke(*handler_, std::move(command), std::move(args), std::move(respond));
      }));
  g_signal_connect(
      framework_->web_view(), "web-process-terminated",
      G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer crashes) {
        if (reason == WEBKIT_WEB_PROCESS_CRASHED) ++*static_cast<int*>(crashes);
      }),
      &page_crashes_);
  ASSERT_TRUE(iterate_until(
      [this] {
        // screen() gives a JSON string in quotes once the page names its screen. Before that it
        // can be null or an "error: " text, neither of which begins with a quote, so only a named
        // screen other than "loading" ends the wait.
        const std::string shown = screen();
        return shown.starts_with('"') && shown != R"("loading")";
      },
      std::chrono::seconds(30)))
      << "the interface did not come up: " << js("return document.body.innerText");
}

void WindowTest::TearDown() {
  handler_.reset();
  framework_.reset();
  remove_data_folder(data_home_);
}

// Runs the body as an async function, so it may use await and must return its value. The answer is
// JSON text: a body returning 1 + 1 gives 2, and a string keeps its quotes, so a screen reads as
// "login" with the quotes included. No value gives undefined, and a script that throws gives
// "error: " and the message.
std::string WindowTest::js(const std::string& body) {
  const std::string wrapped = "const result = await (async () => {" + body +
                              "})();"
                              "return result === undefined ? 'undefined' : JSON.stringify(result);";
  struct Result {
    bool done = false;
    std::string json;
  } result;
  webkit_web_view_call_async_javascript_function(
      framework_->web_view(), wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* res, gpointer data) {
        auto* r = static_cast<Result*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), res, &error);
        if (error != nullptr) {
          r->json = std::string("error: ") + error->message;
          g_error_free(error);
        } else {
          char* text = jsc_value_to_string(value);
          r->json = text;
          g_free(text);
          g_object_unref(value);
        }
        r->done = true;
      },
      &result);
  iterate_until([&] { return result.done; }, std::chrono::seconds(20));
  return result.json;
}

void WindowTest::snapshot(const std::string& name) {
  // The first animation frame callback runs before that frame is painted; waiting for a second
  // lets the page's latest changes reach the screen before the picture is taken.
  js("await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))); return "
     "true");
  struct Shot {
    bool done = false;
    cairo_surface_t* surface = nullptr;
    std::string error;
  } shot;
  webkit_web_view_get_snapshot(
      framework_->web_view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* view, GAsyncResult* res, gpointer data) {
        auto* s = static_cast<Shot*>(data);
        GError* error = nullptr;
        s->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), res, &error);
        if (error != nullptr) {
          s->error = error->message;
          g_error_free(error);
        }
        s->done = true;
      },
      &shot);
  ASSERT_TRUE(iterate_until([&] { return shot.done; }, std::chrono::seconds(20)));
  ASSERT_NE(shot.surface, nullptr) << shot.error;
  const fs::path png = fs::path(TALVOR_SCREENSHOT_DIR) / name;
  EXPECT_EQ(cairo_surface_write_to_png(shot.surface, png.c_str()), CAIRO_STATUS_SUCCESS);
  EXPECT_GT(cairo_image_surface_get_width(shot.surface), 700);
  cairo_surface_destroy(shot.surface);
}

std::string WindowTest::screen() {
  return js("return document.querySelector('[data-screen]')?.dataset.screen ?? null");
}

// The command name is quoted, but the arguments are pasted in as JavaScript source, so an object
// literal with unquoted keys works too. A rejected command comes back as {"rejected":...} and not
// as a script error, which lets tests compare either outcome as text.
std::string WindowTest::call_from_page(const std::string& command, const std::string& args_json) {
  return js("try { return {ok: await window.__TALVOR__.invoke(" + json::to_text(command) + ", " +
            args_json + ")}; } catch (e) { return {rejected: e}; }");
}

void WindowTest::pair_with(std::uint16_t port, const std::string& pin, const std::string& token) {
  const std::string code =
      backend::Pairing::encode({"127.0.0.1", port, pin, json::Secret(token)}).reveal();
  ASSERT_EQ(call_from_page("pairing_apply", "{code: " + json::to_text(code) + "}"),
            R"({"ok":null})");
}

void WindowTest::connect_live() {
  // The listener is registered before the connection is requested; in the other order the first
  // status could arrive with nobody listening.
  js("window.__status = [];"
     "window.__TALVOR__.listen('live://status', p => window.__status.push(p)); return true");
  ASSERT_EQ(call_from_page("live_connect", "{}"), R"({"ok":null})");
  ASSERT_TRUE(iterate_until([this] { return js("return window.__status.length") == "1"; },
                            std::chrono::seconds(20)));
}

// The pass may run twice, so it has to set up whatever it needs itself. Its failures are held back
// while it runs: if the page process crashed during the first attempt they are dropped and the
// pass is repeated, otherwise they are reported. The second attempt's failures are reported
// whether or not there was another crash.
void WindowTest::run_once_more_after_a_page_crash(const std::function<void()>& pass) {
  for (int attempt = 0;; ++attempt) {
    const int crashes_before = page_crashes_;
    testing::TestPartResultArray failures;
    {
      // This reporter must go out of scope before the failures are raised again below, or they
      // would land back in the array instead of in the test's result.
      const testing::ScopedFakeTestPartResultReporter hold(
          testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      pass();
    }
    if (page_crashes_ != crashes_before && attempt == 0) {
      std::fprintf(stderr, "WebKit's page process crashed during this pass: once more\n");
      continue;
    }
    for (int i = 0; i < failures.size(); ++i) {
      const testing::TestPartResult& failure = failures.GetTestPartResult(i);
      const char* file = failure.file_name() != nullptr ? failure.file_name() : "";
      // Raises the held failure with its original file, line and severity, so it reads as if it
      // had been reported directly.
      GTEST_MESSAGE_AT_(file, failure.line_number(), failure.message(), failure.type());
    }
    return;
  }
}

}  // namespace talvor::platform::test
