// pairing_has_maintenance_key through the invoke handler: the answer follows
// the slot, the key never appears in it, and a keychain failure rejects.
#include <gtest/gtest.h>

#include <future>

#include "talvor/backend/invoke.hpp"
#include "talvor/backend/test_support/bare_host.hpp"
#include "talvor/backend/test_support/memory_keychain.hpp"
#include "talvor/backend/test_support/temp_dir.hpp"

using namespace talvor::backend;
using talvor::backend::test_support::MemoryKeychain;
using talvor::backend::test_support::TempDir;

namespace {

struct KeyCase {
  const char* name;
  std::optional<std::string> key;
  std::optional<std::string> keychain_fault;
  bool resolved;
  const char* answer;
  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

class MaintenanceKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MaintenanceKey, AnswersWhetherTheSlotHoldsAKey) {
  const KeyCase& c = GetParam();
  TempDir dir("talvor-key");
  auto keychain = std::make_shared<MemoryKeychain>();
  if (c.key) keychain->put(Slot::VpsMaintenanceSshKey, *c.key);
  if (c.keychain_fault) keychain->refuse(MemoryKeychain::Operation::Get, *c.keychain_fault);
  test_support::BareHost host;
  Runtime runtime(1);
  InvokeHandler handler(host, runtime.executor());
  handler.manage(AppState{*Store::create(dir.path(), keychain)});

  std::optional<Reply> reply;
  invoke(handler, "pairing_has_maintenance_key", talvor::json::Value(talvor::json::Value::Object{}),
         [&](Reply r) { reply = std::move(r); });  // answered inside the handler
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->has_value(), c.resolved);
  EXPECT_EQ(c.resolved ? **reply : reply->error().to_json(), c.answer);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MaintenanceKey,
    ::testing::Values(
        KeyCase{"empty_slot", std::nullopt, std::nullopt, true, "false"},
        KeyCase{"key_stored", "-----BEGIN OPENSSH PRIVATE KEY-----", std::nullopt, true, "true"},
        KeyCase{"keychain_unreadable", std::nullopt, "Cannot autolaunch D-Bus", false,
                R"({"code":"client_internal","params":{"detail":"не удалось прочитать системное )"
                R"(хранилище паролей: Cannot autolaunch D-Bus"},"message":"не удалось )"
                R"(прочитать системное хранилище паролей: Cannot autolaunch D-Bus"})"}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
