#pragma once
// A device about to install: a data folder, a keychain in memory and the
// invoke handler, on a desktop layer that finds the shipped server program in
// a resource folder of the test's choosing and records the events it sends.

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "talvor/backend/invoke.hpp"
#include "talvor/backend/store.hpp"
#include "talvor/backend/test_support/bare_host.hpp"
#include "talvor/backend/test_support/memory_keychain.hpp"
#include "talvor/backend/test_support/temp_dir.hpp"

namespace talvor::backend::test_support {

class ResourceHost : public BareHost {
 public:
  explicit ResourceHost(std::filesystem::path resources) : resources_(std::move(resources)) {}

  Chained<std::filesystem::path> resource_dir() const override { return resources_; }
  void emit(std::string_view event, std::string payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back(std::string(event) + " " + payload);
  }
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::filesystem::path resources_;
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

class DeviceTest : public testing::Test {
 protected:
  explicit DeviceTest(std::filesystem::path resources = TALVOR_RESOURCE_DIR)
      : host_(std::move(resources)) {
    handler_.manage(AppState{store_});
  }

  // The call's answer as the interface receives it: resolved or not, and its JSON.
  std::pair<bool, std::string> call(std::string name, std::string_view args_json = "{}") {
    std::promise<Reply> answer;
    auto future = answer.get_future();
    invoke(handler_, std::move(name), json::to_tree(*json::parse_text(args_json)),
           [&answer](Reply reply) { answer.set_value(std::move(reply)); });
    Reply reply = future.get();
    if (reply) return {true, *reply};
    return {false, reply.error().to_json()};
  }

  int keychain_calls(Slot slot) const {
    using Op = MemoryKeychain::Operation;
    return keychain_->calls(Op::Get, slot) + keychain_->calls(Op::Set, slot) +
           keychain_->calls(Op::Remove, slot);
  }

  TempDir data_dir_;
  std::shared_ptr<MemoryKeychain> keychain_ = std::make_shared<MemoryKeychain>();
  std::shared_ptr<Store> store_ = *Store::create(data_dir_.path(), keychain_);
  ResourceHost host_;
  Runtime runtime_{2};
  InvokeHandler handler_{host_, runtime_.executor()};
};

}  // namespace talvor::backend::test_support
