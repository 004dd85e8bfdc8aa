#pragma once
// A desktop layer with no directories, for tests that drive the invoke
// handler without the setup hook; it hands out the keychain it was given.

#include <memory>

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
  void emit(std::string_view, std::string) override {}

 private:
  std::shared_ptr<Keychain> keychain_;
};

}  // namespace talvor::backend::test_support
