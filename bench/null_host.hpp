/*
 * Lets a benchmark run the backend without a system keychain: one in-memory keychain is shared by
 * every call to the host, so a secret set through one pointer is read back through another.
 */
#pragma once
// A host for benchmarks of the backend: data and logs in a folder given (or
// /tmp), a keychain that holds its slots in memory, and events dropped.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "talvor/backend/host.hpp"
#include "talvor/backend/keychain.hpp"

namespace talvor::bench {

class MemorySlots : public backend::Keychain {
 public:
  backend::Chained<std::optional<json::Secret>> get(backend::Slot slot) override {
    std::lock_guard lock(mutex_);
    const auto it = slots_.find(slot);
    // An empty slot is a success that holds no value, not an error.
    if (it == slots_.end()) return std::optional<json::Secret>{};
    // Copied out while the lock is held, since another thread may replace or erase the entry once
    // it is released.
    return std::optional<json::Secret>(it->second);
  }
  backend::Chained<void> set(backend::Slot slot, const json::Secret& value) override {
    std::lock_guard lock(mutex_);
    slots_.insert_or_assign(slot, value);
    return {};
  }
  backend::Chained<void> remove(backend::Slot slot) override {
    std::lock_guard lock(mutex_);
    // Removing a slot that was never set changes nothing and still succeeds.
    slots_.erase(slot);
    return {};
  }

 private:
  std::mutex mutex_;
  std::map<backend::Slot, json::Secret> slots_;
};

class NullHost : public backend::Host {
 public:
  explicit NullHost(std::filesystem::path dir = "/tmp") : dir_(std::move(dir)) {}
  backend::Chained<std::filesystem::path> app_data_dir() const override { return dir_; }
  backend::Chained<std::filesystem::path> app_log_dir() const override { return dir_; }
  std::shared_ptr<backend::Keychain> keychain() override { return keychain_; }
  void emit(std::string_view, std::string) override {}

 private:
  std::filesystem::path dir_;
  // Shared ownership keeps the slots alive for a caller that outlives the host.
  std::shared_ptr<MemorySlots> keychain_ = std::make_shared<MemorySlots>();
};

}  // namespace talvor::bench
