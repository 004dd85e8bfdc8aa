#include "talvor/platform/gtk_framework.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "talvor/backend/logging.hpp"
#include "talvor/backend/private_files.hpp"
#include "talvor/backend/product.hpp"
#include "talvor/platform/app_context.hpp"
#include "talvor/platform/asset_scheme.hpp"
#include "talvor/platform/assets.hpp"
#include "talvor/platform/bridge_messages.hpp"
#include "talvor/platform/dirs.hpp"
#include "talvor/platform/opener.hpp"
#include "talvor/platform/secret_service.hpp"
#include "talvor/platform/window_chrome.hpp"

namespace talvor::platform {

namespace {

constexpr std::string_view log_target = "talvor::platform::window";

gboolean run_posted(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}
void drop_posted(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

bool launch_with_system(const std::string& url) {
  GError* error = nullptr;
  const gboolean ok = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
  if (error != nullptr) {
    backend::log::warn(log_target, "the system could not open the address",
                       {{"error", error->message}});
    g_error_free(error);
  }
  return ok != FALSE;
}

// WebKit keeps its website data (local storage, cookies) and its caches in
// the application's own folders, not in folders named after the program, so
// removing the application's data and cache leaves nothing of it behind.
// Without a home to put them in, nothing is kept at all.
WebKitWebsiteDataManager* website_data_manager() {
  const auto data = app_data_dir();
  const auto cache = app_cache_dir();
  if (!data || !cache) return webkit_website_data_manager_new_ephemeral();
  const std::filesystem::path data_dir = *data / "webkit";
  const std::filesystem::path cache_dir = *cache / "webkit";
  // WebKit creates them too, but with the process's mask.
  (void)backend::create_private_dir(data_dir);
  (void)backend::create_private_dir(cache_dir);
  return webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                         "base-cache-directory", cache_dir.c_str(), nullptr);
}

std::string file_uri(const std::filesystem::path& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string text = uri != nullptr ? uri : "";
  g_free(uri);
  return text;
}

// Shows an item selected in its folder through the desktop's file manager
// (the freedesktop FileManager1 interface); without one, opens the folder.
void reveal_in_file_manager(const std::filesystem::path& item,
                            std::function<bool(const std::string&)> launch) {
  struct Fallback {
    std::function<bool(const std::string&)> launch;
    std::string folder;
  };
  auto* fallback = new Fallback{std::move(launch), file_uri(item.parent_path())};
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) {
    fallback->launch(fallback->folder);
    delete fallback;
    return;
  }
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&uris, "s", file_uri(item).c_str());
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Fallback> pending(static_cast<Fallback*>(data));
        GError* error = nullptr;
        GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (answer != nullptr) {
          g_variant_unref(answer);
          return;
        }
        g_error_free(error);
        pending->launch(pending->folder);
      },
      fallback);
  g_object_unref(bus);
}

// The window's icon at every size we draw, for the window manager to choose.
void set_window_icons(GtkWindow* window) {
  GList* icons = nullptr;
  for (const char* name : {"/32x32.png", "/128x128.png", "/128x128@2x.png"}) {
    const auto png = load_icon(name);
    if (!png) continue;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) continue;
    const bool written = gdk_pixbuf_loader_write(
        loader, reinterpret_cast<const guchar*>(png->data()), png->size(), nullptr);
    // Closed in every case: the loader complains when it is dropped open.
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf != nullptr) icons = g_list_append(icons, g_object_ref(pixbuf));
    g_object_unref(loader);
  }
  gtk_window_set_icon_list(window, icons);
  g_list_free_full(icons, g_object_unref);
}

bool is_app_uri(std::string_view uri) {
  return uri.starts_with(app_origin) && uri.size() > app_origin.size() &&
         uri[app_origin.size()] == '/';
}

// Runs `fn` on the main thread's loop; callable from any thread.
void post_to_main(std::function<void()> fn) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_posted,
                             new std::function<void()>(std::move(fn)), drop_posted);
}

// A text argument must be UTF-8, or GLib refuses the whole text; a stray byte
// in one payload costs that byte only.
void make_valid_utf8(std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return;
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  text = valid;
  g_free(valid);
}

}  // namespace

struct GtkFramework::Impl {
  GtkOptions options;
  std::string policy;
  GtkApplication* app = nullptr;
  WebKitWebContext* context = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::function<backend::Chained<void>()> setup;
  backend::CallSink calls;
  bool started = false;
  bool opened_without_loop = false;  // registered by open(), which runs no loop to shut it down
  bool ready = false;
  std::vector<PageCall> held;  // calls that arrived before the setup hook had run
  std::vector<std::string> launched_with;
  std::function<void(std::vector<std::string>)> on_open_urls;
  // Events that wait for the page, in the order they came. One batch of them
  // is in the page at a time: what arrives meanwhile goes with the next one,
  // so the batches grow with the page's load instead of a queue of small
  // calls growing in front of it.
  std::mutex events_mutex;
  EventBatch pending_events;      // guarded by events_mutex
  bool flush_posted = false;      // guarded by events_mutex
  bool events_in_flight = false;  // main thread only
  // When the page's process last ended and the page was loaded again: one that
  // ends again at once is left ended rather than reloaded in a loop.
  std::optional<std::chrono::steady_clock::time_point> page_reloaded_at;
  GCancellable* events_cancel = g_cancellable_new();
  // False once the framework is going (main thread only). A command's answer
  // or an event may be posted from another thread just before and run after.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  // The way back to the window from other threads, kept by what may outlive
  // it: work posted through it runs on the main thread, unless the framework
  // has gone by then.
  struct MainThread {
    Impl* impl;
    std::shared_ptr<bool> alive;
    void post(std::function<void(Impl&)> fn) const {
      post_to_main([*this, fn = std::move(fn)] {
        if (*alive) fn(*impl);
      });
    }
  };
  MainThread main_thread() { return {this, alive}; }

  // Main thread: hands what is pending to the page unless a batch is in it.
  void flush_events() {
    if (events_in_flight) return;  // its completion flushes again
    std::string batch;
    {
      std::lock_guard lock(events_mutex);
      flush_posted = false;
      if (pending_events.empty()) return;
      batch = pending_events.take();
    }
    if (view == nullptr) return;
    make_valid_utf8(batch);
    events_in_flight = true;
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "events", "s", batch.c_str());
    GVariant* events = g_variant_ref_sink(g_variant_dict_end(&arguments));
    webkit_web_view_call_async_javascript_function(
        view, deliver_events_body.data(), static_cast<gssize>(deliver_events_body.size()), events,
        nullptr, nullptr, events_cancel,
        [](GObject* source, GAsyncResult* result, gpointer self) {
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(source), result, &error);
          if (value != nullptr) g_object_unref(value);
          const bool gone =
              error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
          if (error != nullptr) g_error_free(error);
          if (gone) return;  // the window is going: `self` may be no more
          auto* impl = static_cast<Impl*>(self);
          impl->events_in_flight = false;
          impl->flush_events();
        },
        this);
    g_variant_unref(events);
  }

  // The answer travels as a text argument that the page reads, as events do.
  void settle(std::uint64_t id, const backend::Reply& reply) {
    if (view == nullptr) return;
    std::string text = script_safe(reply ? *reply : reply.error().to_json());
    make_valid_utf8(text);
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "id", "d", static_cast<double>(id));
    // A flag is no argument type the call takes; a number is.
    g_variant_dict_insert(&arguments, "ok", "d", reply.has_value() ? 1.0 : 0.0);
    g_variant_dict_insert(&arguments, "reply", "s", text.c_str());
    GVariant* values = g_variant_ref_sink(g_variant_dict_end(&arguments));
    webkit_web_view_call_async_javascript_function(
        view, deliver_answer_body.data(), static_cast<gssize>(deliver_answer_body.size()), values,
        nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(source), result, &error);
          if (value != nullptr) g_object_unref(value);
          if (error == nullptr) return;
          if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
            g_warning("an answer did not reach the page: %s", error->message);
          g_error_free(error);
        },
        nullptr);
    g_variant_unref(values);
  }

  backend::Respond responder(std::uint64_t id) {
    return [main = main_thread(), id](backend::Reply reply) {
      main.post([id, reply = std::move(reply)](Impl& impl) { impl.settle(id, reply); });
    };
  }

  void deliver(PageCall call) {
    if (call.command.starts_with("plugin:")) {
      settle(call.id, plugin(call));
      return;
    }
    calls(std::move(call.command), std::move(call.args), responder(call.id));
  }

  // The desktop's own services, called by the interface under plugin names.
  backend::Reply plugin(const PageCall& call) {
    const backend::Args args(call.command, call.args);
    if (call.command == "plugin:opener|open_url") {
      const std::string url = TALVOR_TRY(args.required<std::string>("url"));
      if (!may_open(url, LinkSource::Interface)) {
        return std::unexpected(backend::Rejection{"not allowed to open this address"});
      }
      open_externally(url);
      return backend::resolve_null();
    }
    if (call.command == "plugin:opener|reveal_item_in_dir") {
      const std::string path = TALVOR_TRY(args.required<std::string>("path"));
      const auto item = revealable(path);
      if (!item) {
        return std::unexpected(
            backend::Rejection{"cannot show this item: it is not an existing absolute path"});
      }
      backend::log::info(log_target, "showing an item in the file manager");
      reveal_in_file_manager(*item, options.launch_uri ? options.launch_uri : launch_with_system);
      return backend::resolve_null();
    }
    if (call.command == "plugin:clipboard-manager|write_text") {
      const std::string text = TALVOR_TRY(args.required<std::string>("text"));
      gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(),
                             static_cast<gint>(text.size()));
      return backend::resolve_null();
    }
    if (call.command == "plugin:window|set_theme") {
      // `label` names the window; there is only the one.
      const auto theme = TALVOR_TRY(args.optional<std::string>("value"));
      if (theme && *theme != "dark" && *theme != "light") {
        return std::unexpected(backend::Rejection{backend::invalid_args_text(
            "value", call.command,
            "unknown variant `" + *theme + "`, expected `light` or `dark`")});
      }
      g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                   theme && *theme == "dark" ? TRUE : FALSE, nullptr);
      return backend::resolve_null();
    }
    return std::unexpected(backend::Rejection{backend::command_not_found(call.command)});
  }

  void open_externally(const std::string& url) {
    backend::log::info(log_target, "opening an address outside the application",
                       {{"scheme", url.substr(0, url.find(':'))}});
    (options.launch_uri ? options.launch_uri : launch_with_system)(url);
  }

  void on_message(WebKitJavascriptResult* result) {
    const char* uri = webkit_web_view_get_uri(view);
    if (uri == nullptr || !is_app_uri(uri)) return;  // only the application's own page may call
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    char* text = jsc_value_to_string(value);
    auto call = parse_page_call(text);
    g_free(text);
    if (!call) {
      backend::log::warn(log_target, "dropped a message the bridge cannot read");
      return;
    }
    if (!ready) {
      held.push_back(std::move(*call));
      return;
    }
    deliver(std::move(*call));
  }

  gboolean on_decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const std::string uri =
        webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_uri(uri)) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    // A link the user clicked may open mail and telephone addresses too; a
    // navigation the page started by itself only web addresses.
    const LinkSource source = webkit_navigation_action_is_user_gesture(action)
                                  ? LinkSource::Interface
                                  : LinkSource::Navigation;
    if (may_open(uri, source)) open_externally(uri);
    return TRUE;
  }

  void serve(WebKitURISchemeRequest* request) { serve_asset(request, policy); }

  // The application on the session bus. The first launch becomes the running
  // instance; in a later one `activate` and `open` are sent to that instance.
  void create_application() {
    app = gtk_application_new(options.application_id.c_str(), G_APPLICATION_HANDLES_OPEN);
    g_signal_connect(app, "activate", G_CALLBACK(+[](GApplication*, gpointer self) {
                       static_cast<Impl*>(self)->on_activate();
                     }),
                     this);
    g_signal_connect(
        app, "open",
        G_CALLBACK(+[](GApplication*, GFile** files, gint count, gchar*, gpointer self) {
          std::vector<std::string> urls;
          for (gint i = 0; i < count; ++i) {
            char* uri = g_file_get_uri(files[i]);
            urls.emplace_back(uri);
            g_free(uri);
          }
          static_cast<Impl*>(self)->on_open(std::move(urls));
        }),
        this);
  }

  // The first activation opens the window and runs the setup hook; a later
  // one (a second launch without a link) brings the window to the front.
  void on_activate() {
    if (started) {
      raise();
      return;
    }
    if (!start({})) std::exit(1);
  }

  void on_open(std::vector<std::string> urls) {
    if (!started) {
      if (!start(std::move(urls))) std::exit(1);
      return;
    }
    if (on_open_urls) on_open_urls(std::move(urls));
  }

  bool start(std::vector<std::string> urls) {
    started = true;
    launched_with = std::move(urls);
    create_window();
    if (auto done = setup(); !done) {
      std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n",
                   done.error().text().c_str());
      return false;
    }
    ready = true;
    for (PageCall& call : std::exchange(held, {})) deliver(std::move(call));
    return true;
  }

  void raise() {
    if (window == nullptr) return;
    gtk_window_deiconify(GTK_WINDOW(window));
    gtk_widget_show(window);
    gtk_window_present(GTK_WINDOW(window));
  }

  // The page runs in a process of WebKit's own, which can crash or be ended for
  // its memory; the window would stay blank. The backend keeps its state, so
  // loading the page again brings the user back to where they were.
  void on_page_process_ended(WebKitWebProcessTerminationReason reason) {
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit"
                                                                           : "ended";
    backend::log::warn(log_target, "the page's process ended", {{"reason", why}});
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || view == nullptr) return;
    const auto now = std::chrono::steady_clock::now();
    if (page_reloaded_at && now - *page_reloaded_at < std::chrono::seconds(10)) return;
    page_reloaded_at = now;
    webkit_web_view_reload(view);
  }

  void create_window() {
    // A context of its own: the scheme handler points at this window's state.
    WebKitWebsiteDataManager* website_data = website_data_manager();
    context = webkit_web_context_new_with_website_data_manager(website_data);
    g_object_unref(website_data);
    const std::string scheme(asset_scheme);
    webkit_web_context_register_uri_scheme(
        context, scheme.c_str(),
        [](WebKitURISchemeRequest* request, gpointer self) {
          static_cast<Impl*>(self)->serve(request);
        },
        this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    // Under LANG=C the page would report the language "C", which Intl rejects.
    const gchar* languages[] = {"ru", "en", nullptr};
    webkit_web_context_set_preferred_languages(context, languages);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content, "talvor");
    g_signal_connect(
        content, "script-message-received::talvor",
        G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
          static_cast<Impl*>(self)->on_message(result);
        }),
        this);

    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                        "user-content-manager", content, nullptr));
    g_object_unref(content);
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings,
                                                std::getenv("TALVOR_DEVTOOLS") != nullptr);
    g_signal_connect(
        view, "web-process-terminated",
        G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
          static_cast<Impl*>(self)->on_page_process_ended(reason);
        }),
        this);
    g_signal_connect(view, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer self) {
                       return static_cast<Impl*>(self)->on_decide_policy(decision, type);
                     }),
                     this);

    const WindowConfig config;
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // The application runs while its window is open.
    gtk_window_set_application(GTK_WINDOW(window), app);
    gtk_window_set_title(GTK_WINDOW(window), std::string(backend::product::name).c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), config.width, config.height);
    set_window_icons(GTK_WINDOW(window));
    GdkGeometry hints{};
    hints.min_width = config.min_width;
    hints.min_height = config.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    make_window_an_application(GTK_WINDOW(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       auto* impl = static_cast<Impl*>(self);
                       impl->view = nullptr;
                       impl->window = nullptr;
                     }),
                     this);

    const std::string url = std::string(app_origin) + "/" + std::string(config.page);
    webkit_web_view_load_uri(view, url.c_str());
    gtk_widget_show_all(window);
  }
};

GtkFramework::GtkFramework(GtkOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
}

GtkFramework::~GtkFramework() {
  *impl_->alive = false;
  g_cancellable_cancel(impl_->events_cancel);
  if (impl_->window != nullptr) gtk_widget_destroy(impl_->window);
  if (impl_->context != nullptr) g_object_unref(impl_->context);
  if (impl_->app != nullptr) {
    // g_application_run ends with `shutdown`; without it GtkApplication keeps
    // itself alive and its objects on the bus, and no later application of
    // this process could register.
    if (impl_->opened_without_loop) g_signal_emit_by_name(impl_->app, "shutdown");
    g_object_unref(impl_->app);
  }
  g_object_unref(impl_->events_cancel);
}

void GtkFramework::build_context() {
  if (embedded_asset_count == 0 || !load_asset("/index.html")) {
    throw std::runtime_error("the embedded interface has no readable index.html");
  }
  impl_->policy = content_security_policy(impl_->options.account_site_origin);
}

bool GtkFramework::open(std::function<backend::Chained<void>()> setup, backend::CallSink calls) {
  if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("cannot open the display");
  if (impl_->policy.empty()) build_context();
  impl_->setup = std::move(setup);
  impl_->calls = std::move(calls);
  impl_->create_application();
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(impl_->app), nullptr, &error)) {
    const std::string what = error != nullptr ? error->message : "no reason given";
    g_clear_error(&error);
    throw std::runtime_error("cannot register the application: " + what);
  }
  if (g_application_get_is_remote(G_APPLICATION(impl_->app))) {
    throw std::runtime_error("another instance holds " + impl_->options.application_id);
  }
  impl_->opened_without_loop = true;
  return impl_->start({});
}

void GtkFramework::run_event_loop(std::function<backend::Chained<void>()> setup,
                                  backend::CallSink calls) {
  impl_->setup = std::move(setup);
  impl_->calls = std::move(calls);
  impl_->create_application();
  std::vector<char*> argv;
  for (std::string& argument : impl_->options.arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // In the running instance this returns when the window has closed; in a
  // second launch as soon as its URLs or activation have been handed over.
  const int status =
      g_application_run(G_APPLICATION(impl_->app), static_cast<int>(argv.size() - 1), argv.data());
  if (status != 0) std::exit(status);
}

backend::Chained<std::filesystem::path> GtkFramework::app_data_dir() const {
  return platform::app_data_dir();
}
backend::Chained<std::filesystem::path> GtkFramework::app_log_dir() const {
  return platform::app_log_dir();
}

backend::Chained<std::filesystem::path> GtkFramework::download_dir() const {
  return platform::download_dir();
}

backend::Chained<std::filesystem::path> GtkFramework::home_dir() const {
  return platform::home_dir();
}

backend::Chained<std::filesystem::path> GtkFramework::resource_dir() const {
  return platform::app_resource_dir();
}

std::shared_ptr<backend::Keychain> GtkFramework::keychain() {
  return secret_service_keychain();
}

// Events go into the page in their order, those that arrive while the page
// is busy together in one call: a fast live stream then costs the page one
// round per batch, not one per event.
void GtkFramework::emit(std::string_view event, std::string payload_json) {
  {
    std::lock_guard lock(impl_->events_mutex);
    impl_->pending_events.add(event, payload_json);
    if (impl_->flush_posted) return;  // the main thread has been asked already
    impl_->flush_posted = true;
  }
  impl_->main_thread().post([](Impl& impl) { impl.flush_events(); });
}

void GtkFramework::on_open_urls(std::function<void(std::vector<std::string> urls)> on_open) {
  impl_->on_open_urls = std::move(on_open);
}

backend::Chained<std::vector<std::string>> GtkFramework::launch_urls() const {
  return impl_->launched_with;
}

void GtkFramework::raise_main_window() {
  impl_->main_thread().post([](Impl& impl) { impl.raise(); });
}

WebKitWebView* GtkFramework::web_view() const {
  return impl_->view;
}
GtkWindow* GtkFramework::window() const {
  return impl_->window ? GTK_WINDOW(impl_->window) : nullptr;
}

}  // namespace talvor::platform
