/*
 * Keeps one optional text per slot in memory and answers reads, writes and removals from it. Each
 * of those three counts its call first, then returns the refusal set for that operation, and then
 * touches the item, so a refused call is counted but changes nothing. put and peek bypass both the
 * counts and the refusals, and one mutex guards all the shared state.
 */
#include "talvor/backend/test_support/memory_keychain.hpp"

namespace talvor::backend::test_support {

Chained<std::optional<json::Secret>> MemoryKeychain::get(Slot slot) {
  std::optional<json::Secret> value;
  std::function<void(Slot)> hook;
  {
    const std::lock_guard lock(mutex_);
    ++calls_[at(Operation::Get)][at(slot)];
    if (const auto& refusal = refusals_[at(Operation::Get)]) {
      return std::unexpected(keychain_error(KeychainStep::Read, *refusal));
    }
    if (items_[at(slot)]) value = json::Secret(*items_[at(slot)]);
    hook = on_read_;
  }
  // The hook is copied out under the lock and run after its release, so it may call put or set on
  // this keychain without waiting for mutex_. The item was copied earlier, so this read still
  // returns the old one.
  if (hook) hook(slot);
  return value;
}

Chained<void> MemoryKeychain::set(Slot slot, const json::Secret& value) {
  const std::lock_guard lock(mutex_);
  ++calls_[at(Operation::Set)][at(slot)];
  if (const auto& refusal = refusals_[at(Operation::Set)]) {
    return std::unexpected(keychain_error(KeychainStep::Write, *refusal));
  }
  items_[at(slot)] = value.reveal();
  return {};
}

Chained<void> MemoryKeychain::remove(Slot slot) {
  const std::lock_guard lock(mutex_);
  ++calls_[at(Operation::Remove)][at(slot)];
  if (const auto& refusal = refusals_[at(Operation::Remove)]) {
    return std::unexpected(keychain_error(KeychainStep::Clear, *refusal));
  }
  items_[at(slot)].reset();
  return {};
}

void MemoryKeychain::refuse(Operation operation, std::string text) {
  const std::lock_guard lock(mutex_);
  refusals_[at(operation)] = std::move(text);
}

void MemoryKeychain::accept(Operation operation) {
  const std::lock_guard lock(mutex_);
  refusals_[at(operation)].reset();
}

std::optional<std::string> MemoryKeychain::peek(Slot slot) const {
  const std::lock_guard lock(mutex_);
  return items_[at(slot)];
}

void MemoryKeychain::put(Slot slot, std::string value) {
  const std::lock_guard lock(mutex_);
  items_[at(slot)] = std::move(value);
}

int MemoryKeychain::calls(Operation operation, Slot slot) const {
  const std::lock_guard lock(mutex_);
  return calls_[at(operation)][at(slot)];
}

void MemoryKeychain::on_read(std::function<void(Slot)> hook) {
  const std::lock_guard lock(mutex_);
  on_read_ = std::move(hook);
}

}  // namespace talvor::backend::test_support
