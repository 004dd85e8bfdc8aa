#pragma once
// What the desktop layer gives the backend: its directories, the system
// keychain, a way to send events to the interface, and the deep links the
// desktop opens in the application. The window implements it; so does the
// headless runner that scripts and tests call commands through, which has no
// window and receives no links.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "talvor/backend/error_chain.hpp"
#include "talvor/backend/keychain.hpp"

namespace talvor::backend {

class Host {
 public:
  virtual ~Host() = default;

  // The per-application data directory (settings) and log directory.
  virtual Chained<std::filesystem::path> app_data_dir() const = 0;
  virtual Chained<std::filesystem::path> app_log_dir() const = 0;

  // Where a file the user exports goes: the user's Downloads folder, else the
  // home folder. A host without a desktop has neither.
  virtual Chained<std::filesystem::path> download_dir() const {
    return std::unexpected(ErrorChain::message("no Downloads folder"));
  }
  virtual Chained<std::filesystem::path> home_dir() const {
    return std::unexpected(ErrorChain::message("no home folder"));
  }

  // The folder the application's shipped resources are found under
  // (resources/zudiziv-x86_64, the server program the installer uploads).
  virtual Chained<std::filesystem::path> resource_dir() const {
    return std::unexpected(ErrorChain::message("no resource folder"));
  }

  // The system keychain that holds the application's secrets.
  virtual std::shared_ptr<Keychain> keychain() = 0;

  // Sends an event with its JSON payload to every listener of the interface.
  // Callable from any thread.
  virtual void emit(std::string_view event, std::string payload_json) = 0;

  // Deep links: `on_open` is called on the main thread with the URLs each time
  // the desktop opens addresses in the running application (a second launch
  // hands its URLs to the first). Called once, by the setup hook. A host
  // without a window keeps these defaults: no links and nothing to raise.
  virtual void on_open_urls(std::function<void(std::vector<std::string> urls)>) {}
  // The URLs the application was launched with.
  virtual Chained<std::vector<std::string>> launch_urls() const {
    return std::vector<std::string>{};
  }

  // Un-minimises, shows and focuses the window `main` when there is one.
  // Callable from any thread.
  virtual void raise_main_window() {}
};

}  // namespace talvor::backend
