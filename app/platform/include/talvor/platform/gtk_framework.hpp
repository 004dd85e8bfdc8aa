#pragma once
// The desktop framework on GTK 3 and WebKitGTK: one window with a webview that
// shows the embedded interface from the application's own URI scheme, the
// bridge between the page and the invoke handler, the opener, clipboard and
// window-theme services the interface calls, and deep links. The application
// is unique on the session bus: a second launch hands its URLs (or only its
// activation) to the running instance and exits.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "talvor/backend/product.hpp"
#include "talvor/backend/run.hpp"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _GtkWindow GtkWindow;

namespace talvor::platform {

struct GtkOptions {
  std::string account_site_origin;
  // Hands an address to the system's browser or mail program; tests record instead.
  std::function<bool(const std::string& url)> launch_uri;
  // The name the one running instance holds on the session bus; the desktop
  // entry that opens `ostel` links is named after it. Tests that must not
  // meet each other use names of their own.
  std::string application_id = std::string(backend::product::identifier);
  // The command line: the program's name, then the URLs it was launched with.
  std::vector<std::string> arguments;
};

class GtkFramework : public backend::Framework {
 public:
  explicit GtkFramework(GtkOptions options);
  ~GtkFramework() override;

  void build_context() override;
  void run_event_loop(std::function<backend::Chained<void>()> setup,
                      backend::CallSink calls) override;

  backend::Chained<std::filesystem::path> app_data_dir() const override;
  backend::Chained<std::filesystem::path> app_log_dir() const override;
  backend::Chained<std::filesystem::path> download_dir() const override;
  backend::Chained<std::filesystem::path> home_dir() const override;
  backend::Chained<std::filesystem::path> resource_dir() const override;
  std::shared_ptr<backend::Keychain> keychain() override;
  void emit(std::string_view event, std::string payload_json) override;
  void on_open_urls(std::function<void(std::vector<std::string> urls)> on_open) override;
  backend::Chained<std::vector<std::string>> launch_urls() const override;
  void raise_main_window() override;

  // Registers the application, opens the window and runs the setup hook
  // without entering the loop, for tests that iterate the main context
  // themselves; the application then answers a second launch while they do.
  // Returns false when the hook failed; throws when there is no display or
  // another instance holds the application's name.
  bool open(std::function<backend::Chained<void>()> setup, backend::CallSink calls);
  WebKitWebView* web_view() const;
  GtkWindow* window() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talvor::platform
