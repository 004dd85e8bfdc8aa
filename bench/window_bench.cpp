// One run of the window, for bench/window_bench.py to compare the application
// with the floor this stack can reach: a bare WebKitGTK window that serves the
// same embedded page from the same scheme and answers the page's calls with a
// fixed reply straight from the message handler, with no backend behind it.
//   talvor_bench_window app|bare
// Prints, one per line, once the page has loaded and shows its first screen:
// "first_paint_epoch_ms T" (the page's first contentful paint) and
// "screen_epoch_ms T" (the interface's first screen past loading), both on the
// wall clock so the caller measures them from the moment it started the
// process; then "rss_kb N" for the whole process tree (this process and
// WebKit's helper processes); then "rtt_us P50 P90 MEAN" for round trips of
// app_version from the page. The page's clock ticks in whole milliseconds, so
// calls are timed in blocks of 100 and the percentiles are of block means.
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "talvor/backend/invoke.hpp"
#include "talvor/platform/app_context.hpp"
#include "talvor/platform/asset_scheme.hpp"
#include "talvor/platform/assets.hpp"
#include "talvor/platform/bridge_messages.hpp"
#include "talvor/platform/gtk_framework.hpp"
#include "webview_probe.hpp"

namespace fs = std::filesystem;
using namespace talvor;

namespace {

// The floor: the same page from the same scheme, and a bridge that answers
// every call with the version at once.
struct BareWindow {
  WebKitWebView* view = nullptr;

  static void serve(WebKitURISchemeRequest* request, gpointer) {
    platform::serve_asset(request, "");
  }

  void open() {
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context, "talvor", serve, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "talvor");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "talvor");
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content, "talvor");
    g_signal_connect(
        content, "script-message-received::talvor",
        G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
          char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
          auto call = platform::parse_page_call(text);
          g_free(text);
          GVariantDict arguments;
          g_variant_dict_init(&arguments, nullptr);
          g_variant_dict_insert(&arguments, "id", "d", static_cast<double>(call->id));
          g_variant_dict_insert(&arguments, "ok", "d", 1.0);
          g_variant_dict_insert(&arguments, "reply", "s", "\"1.6.1\"");
          GVariant* values = g_variant_ref_sink(g_variant_dict_end(&arguments));
          webkit_web_view_call_async_javascript_function(
              static_cast<BareWindow*>(self)->view, platform::deliver_answer_body.data(), -1,
              values, nullptr, nullptr, nullptr, nullptr, nullptr);
          g_variant_unref(values);
        }),
        this);
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                        "user-content-manager", content, nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    webkit_web_view_load_uri(view, "talvor://localhost/index.html");
    gtk_widget_show_all(window);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const bool app = argc == 2 && std::strcmp(argv[1], "app") == 0;
  if (argc != 2 || (!app && std::strcmp(argv[1], "bare") != 0)) {
    std::fprintf(stderr, "usage: talvor_bench_window app|bare\n");
    return 2;
  }
  gtk_init(nullptr, nullptr);

  std::optional<platform::GtkFramework> framework;
  std::optional<backend::Runtime> runtime;
  std::optional<backend::InvokeHandler> handler;
  BareWindow bare;
  WebKitWebView* view = nullptr;
  if (app) {
    // A name of its own on the session bus, so a running application does not take the launch.
    framework.emplace(platform::GtkOptions{.account_site_origin = "https://talvor.ostel.app",
                                           .application_id = "com.ostel.talvor.bench"});
    runtime.emplace(std::max(2u, std::thread::hardware_concurrency()));
    handler.emplace(*framework, runtime->executor());
    framework->build_context();
    framework->open(
        [&]() -> backend::Chained<void> {
          auto state = backend::setup_app(*framework, handler->share_links(), stderr);
          if (!state) return std::unexpected(state.error());
          handler->manage(std::move(*state));
          return {};
        },
        [&](std::string command, json::Value args, backend::Respond respond) {
          backend::invoke(*handler, std::move(command), std::move(args), std::move(respond));
        });
    view = framework->web_view();
  } else {
    bare.open();
    view = bare.view;
  }

  // Read only once the application's own page has loaded: a script run
  // earlier would run in the blank page before it and time itself. The paint
  // entry may come a frame after the screen is in place, so it is waited for.
  iterate_until([&] {
    const char* uri = webkit_web_view_get_uri(view);
    return uri != nullptr && std::string_view(uri).starts_with("talvor:") &&
           !webkit_web_view_is_loading(view);
  });
  const std::string painted = run_js(
      view,
      "await new Promise(done => { const check = () => document.querySelector("
      "  '[data-screen]:not([data-screen=\"loading\"])') ? done() : setTimeout(check, 5); check(); "
      "});"
      "const paint = await new Promise(done => {"
      "  const seen = () => performance.getEntriesByName('first-contentful-paint')[0];"
      "  const check = (tries) => seen() || tries === 0 ? done(seen()) : setTimeout(check, 5, "
      "tries - 1);"
      "  check(2000); });"
      "const screen = performance.getEntriesByType('mark').find(m => m.name.startsWith('screen:'));"
      "const at = entry => entry ? Math.round(performance.timeOrigin + entry.startTime) : -1;"
      "return at(paint) + ' ' + at(screen)");
  const auto gap = painted.find(' ');
  std::printf("first_paint_epoch_ms %s\nscreen_epoch_ms %s\n", painted.substr(0, gap).c_str(),
              painted.substr(gap + 1).c_str());
  std::fflush(stdout);

  // Let the helper processes settle before counting their memory.
  const gint64 settle_until = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
  iterate_until([&] { return g_get_monotonic_time() > settle_until; });
  std::printf("rss_kb %ld\n", tree_rss_kb());
  std::fflush(stdout);

  const std::string rtt =
      run_js(view,
             "const blocks = [];"
             "for (let b = 0; b < 40; b++) { const t = performance.now();"
             "  for (let i = 0; i < 100; i++) await window.__TALVOR__.invoke('app_version');"
             "  blocks.push((performance.now() - t) / 100); }"
             "const mean = blocks.reduce((a, v) => a + v, 0) / blocks.length; blocks.sort((a, b) "
             "=> a - b);"
             "return [blocks[20], blocks[36], mean].map(ms => Math.round(ms * 1000)).join(' ')");
  std::printf("rtt_us %s\n", rtt.c_str());
  std::fflush(stdout);
  std::_Exit(0);  // the measurement is done; no teardown to time or to wait for
}
