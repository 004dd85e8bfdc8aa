#pragma once
// A keychain in memory for tests of the logic above the keychain (the store,
// commands, the session): it counts its calls, refuses on request with the
// errors a real keychain gives, and can pause a read to stage a race. The
// real keychain has tests of its own against a real Secret Service.

#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "talvor/backend/keychain.hpp"

namespace talvor::backend::test_support {

class MemoryKeychain : public Keychain {
 public:
  enum class Operation : std::uint8_t { Get, Set, Remove };

  Chained<std::optional<json::Secret>> get(Slot slot) override;
  Chained<void> set(Slot slot, const json::Secret& value) override;
  Chained<void> remove(Slot slot) override;

  // From now on `operation` fails with the keychain text `text` (the step
  // that matches it: read, write, clear), until `accept` is called.
  void refuse(Operation operation, std::string text);
  void accept(Operation operation);

  // What another program of the desktop sees, and changes behind the store's back.
  std::optional<std::string> peek(Slot slot) const;
  void put(Slot slot, std::string value);

  // How many times each operation reached the keychain for `slot`.
  int calls(Operation operation, Slot slot) const;

  // Runs inside `get` after the value was read, before it is returned.
  void on_read(std::function<void(Slot)> hook);

 private:
  static std::size_t at(Slot slot) { return static_cast<std::size_t>(slot); }
  static std::size_t at(Operation op) { return static_cast<std::size_t>(op); }

  mutable std::mutex mutex_;
  std::array<std::optional<std::string>, all_slots.size()> items_;
  std::array<std::optional<std::string>, 3> refusals_;
  std::array<std::array<int, all_slots.size()>, 3> calls_{};
  std::function<void(Slot)> on_read_;
};

}  // namespace talvor::backend::test_support
