#pragma once
// A desktop layer with no directories, for tests that drive the invoke
// handler without the setup hook; it hands out the keychain it was given and
// keeps every event sent to the interface, for a test to wait for.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "talvor/backend/host.hpp"

namespace talvor::backend::test_support {

class BareHost : public Host {
 public:
  explicit BareHost(std::shared_ptr<Keychain> keychain = nullptr)
      : keychain_(std::move(keychain)) {}

  Chained<std::filesystem::path> app_data_dir() const override {
    return std::unexpected(ErrorChain::message("no data dir in tests"));
  }
  Chained<std::filesystem::path> app_log_dir() const override {
    return std::unexpected(ErrorChain::message("no log dir in tests"));
  }
  std::shared_ptr<Keychain> keychain() override { return keychain_; }
  void emit(std::string_view event, std::string payload_json) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(std::string(event), std::move(payload_json));
    changed_.notify_all();
  }

  using Event = std::pair<std::string, std::string>;  // name, payload

  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

  // Waits until `done` holds for the events so far, or `limit` passes;
  // answers whether it held.
  bool wait_for(const std::function<bool(const std::vector<Event>&)>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return done(events_); });
  }

 private:
  std::shared_ptr<Keychain> keychain_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Event> events_;
};

}  // namespace talvor::backend::test_support
