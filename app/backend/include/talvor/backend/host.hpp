#pragma once
// What the desktop layer gives the backend: its directories, the system
// keychain and a way to send events to the interface. The window implements it; so does the
// headless runner that scripts and tests call commands through.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "talvor/backend/error_chain.hpp"
#include "talvor/backend/keychain.hpp"

namespace talvor::backend {

class Host {
 public:
  virtual ~Host() = default;

  // The per-application data directory (settings) and log directory.
  virtual Chained<std::filesystem::path> app_data_dir() const = 0;
  virtual Chained<std::filesystem::path> app_log_dir() const = 0;

  // The system keychain that holds the application's secrets.
  virtual std::shared_ptr<Keychain> keychain() = 0;

  // Sends an event with its JSON payload to every listener of the interface.
  // Callable from any thread.
  virtual void emit(std::string_view event, std::string payload_json) = 0;
};

}  // namespace talvor::backend
