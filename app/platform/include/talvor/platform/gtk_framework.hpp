#pragma once
// The desktop framework on GTK 3 and WebKitGTK: one window with a webview that
// shows the embedded interface from the application's own URI scheme, the
// bridge between the page and the invoke handler, and the opener, clipboard
// and window-theme services the interface calls.

#include <functional>
#include <memory>
#include <string>

#include "talvor/backend/run.hpp"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _GtkWindow GtkWindow;

namespace talvor::platform {

struct GtkOptions {
  std::string account_site_origin;
  // Hands an address to the system's browser or mail program; tests record instead.
  std::function<bool(const std::string& url)> launch_uri;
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
  std::shared_ptr<backend::Keychain> keychain() override;
  void emit(std::string_view event, std::string payload_json) override;

  // Opens the window and runs the setup hook without entering the loop, for
  // tests that iterate the main context themselves. Returns false when the hook failed.
  bool open(std::function<backend::Chained<void>()> setup, backend::CallSink calls);
  WebKitWebView* web_view() const;
  GtkWindow* window() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Runs `fn` on the main thread's loop; callable from any thread.
void post_to_main(std::function<void()> fn);

}  // namespace talvor::platform
