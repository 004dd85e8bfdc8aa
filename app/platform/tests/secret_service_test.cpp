// The keychain on a real Secret Service. Each suite runs in a process of its
// own (see CMakeLists.txt): SecretService and LockedKeyring on a private bus
// with a gnome-keyring-daemon of their own (testing/keyring/with-keyring),
// NoSecretService with no session bus at all.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <array>
#include <cstdio>
#include <string>

#include "talvor/backend/app_state.hpp"
#include "talvor/backend/test_support/temp_dir.hpp"
#include "talvor/platform/secret_service.hpp"

using namespace talvor;
using backend::Slot;
using json::Secret;

namespace {

// The status is the command's exit code, or -1 when the shell could not be started or did not exit
// normally. Only standard output is collected, unless the command itself redirects standard error
// into it.
struct ShellRun {
  int status;
  std::string out;
};

// Runs a shell command, as another program of the desktop would, with
// `input` on its standard input.
ShellRun shell(const std::string& command, const std::string& input = "") {
  // A pipe opened with popen for reading carries nothing the other way, so the input goes through
  // a file. The file is made for empty input too, which gives the command an immediate end of
  // input instead of the test's own. The folder has to live until pclose has returned.
  const backend::test_support::TempDir dir("talvor-shell");
  const auto in = dir / "in";
  if (std::FILE* f = std::fopen(in.c_str(), "wb")) {
    std::fwrite(input.data(), 1, input.size(), f);
    std::fclose(f);
  }
  ShellRun run{-1, ""};
  std::FILE* pipe = ::popen((command + " < '" + in.string() + "'").c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buf{};
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) run.out.append(buf.data(), n);
  // pclose waits for the command to end and returns a wait status, not an exit code, so the code
  // has to be unpacked from it.
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The service and account attributes are what identifies an item, so this command finds the same
// item as the keychain does for the slot. secret-tool exits with 1 when nothing matches, which the
// tests use as the sign of an empty slot.
std::string lookup_command(Slot slot) {
  return "secret-tool lookup service com.ostel.talvor account " +
         std::string(backend::slot_name(slot));
}

class SecretServiceSlots : public testing::TestWithParam<Slot> {};

TEST_P(SecretServiceSlots, StoresReadsAndClearsWhereOtherProgramsSeeIt) {
  const Slot slot = GetParam();
  auto keychain = platform::secret_service_keychain();
  // The result has two layers: the outer one says whether the read succeeded, the inner optional
  // whether the slot holds anything. An empty slot is thus a successful read of nullopt, not an
  // error.
  EXPECT_EQ(*keychain->get(slot), std::nullopt);
  EXPECT_EQ(shell(lookup_command(slot)).status, 1);  // nothing there yet

  // Cyrillic letters and a line break check that the value passes through both programs byte for
  // byte.
  const std::string value = "первый\nsecret " + std::string(backend::slot_name(slot));
  ASSERT_TRUE(keychain->set(slot, Secret(value)));
  EXPECT_EQ(*keychain->get(slot), Secret(value));
  EXPECT_EQ(shell(lookup_command(slot)).out, value);

  ASSERT_TRUE(keychain->set(slot, Secret("second")));  // replaces, never adds a copy
  EXPECT_EQ(*keychain->get(slot), Secret("second"));
  const ShellRun all = shell("secret-tool search --all service com.ostel.talvor account " +
                             std::string(backend::slot_name(slot)) + " 2>&1");
  // The first and the last match are at the same position when the text occurs once; a second item
  // with this value would push the last match further on.
  EXPECT_EQ(all.out.find("secret = second"), all.out.rfind("secret = second")) << all.out;

  ASSERT_TRUE(keychain->remove(slot));
  EXPECT_EQ(*keychain->get(slot), std::nullopt);
  EXPECT_EQ(shell(lookup_command(slot)).status, 1);
  ASSERT_TRUE(keychain->remove(slot));  // an empty slot clears without complaint
}

INSTANTIATE_TEST_SUITE_P(EachSlot, SecretServiceSlots,
                         testing::Values(Slot::CabinetRefreshToken, Slot::DaemonPairingToken,
                                         Slot::VpsMaintenanceSshKey),
                         [](const auto& c) { return std::string(backend::slot_name(c.param)); });

// The item is stored under a different label, so finding it depends on its attributes alone. The
// later lookup has to return "ours", which shows that set replaced the foreign item and did not
// leave it beside a new one.
TEST(SecretService, ReadsAndReplacesAnItemAnotherProgramStored) {
  ASSERT_EQ(shell("secret-tool store --label=other service com.ostel.talvor account "
                  "daemon_pairing_token",
                  "from-elsewhere")
                .status,
            0);
  auto keychain = platform::secret_service_keychain();
  EXPECT_EQ(*keychain->get(Slot::DaemonPairingToken), Secret("from-elsewhere"));
  ASSERT_TRUE(keychain->set(Slot::DaemonPairingToken, Secret("ours")));
  EXPECT_EQ(shell(lookup_command(Slot::DaemonPairingToken)).out, "ours");
  ASSERT_TRUE(keychain->remove(Slot::DaemonPairingToken));
  EXPECT_EQ(shell(lookup_command(Slot::DaemonPairingToken)).status, 1);
}

// The bytes 0xff and 0xfe never occur in UTF-8. The slot must report an error here and not
// nullopt, since a caller would take nullopt for a slot with nothing stored.
TEST(SecretService, APasswordThatIsNotTextIsAFailedRead) {
  ASSERT_EQ(shell("secret-tool store --label=bad service com.ostel.talvor account "
                  "cabinet_refresh_token",
                  "\xff\xfe")
                .status,
            0);
  const auto read = platform::secret_service_keychain()->get(Slot::CabinetRefreshToken);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text(),
            "не удалось прочитать системное хранилище паролей: the secret is not UTF-8 text");
  // Removal works without reading the password as text, so an unreadable item can still be
  // cleared. It also leaves the slot empty for the tests that follow on the same keyring.
  ASSERT_TRUE(platform::secret_service_keychain()->remove(Slot::CabinetRefreshToken));
}

// Follows a token from the store into the keychain, where secret-tool sees it, and back out
// through the endpoint the application state builds from the saved record. Wiping the store has to
// clear the keychain item as well.
TEST(SecretService, TheStoreAndTheEndpointUseIt) {
  backend::test_support::TempDir dir("talvor-keychain");
  auto store = *backend::Store::create(dir.path(), platform::secret_service_keychain());
  ASSERT_TRUE(store->save(backend::Settings{
      backend::VpsRecord{"198.51.100.4", 22, 9443, "", std::string(64, 'e'), ""}, std::nullopt}));
  ASSERT_TRUE(store->set_secret(Slot::DaemonPairingToken, Secret("bearer")));
  EXPECT_EQ(shell(lookup_command(Slot::DaemonPairingToken)).out, "bearer");
  const auto endpoint = backend::AppState{store}.endpoint();
  ASSERT_TRUE(endpoint);
  EXPECT_EQ(endpoint->token, Secret("bearer"));
  ASSERT_TRUE(store->wipe());
  EXPECT_EQ(shell(lookup_command(Slot::DaemonPairingToken)).status, 1);
}

// ---------------------------------------------------------------- locked

// Locks the default collection the way a desktop's screen lock or the user does.
void lock_default_collection() {
  // The assertions in this helper end only the helper, not the test that calls it.
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  ASSERT_NE(service, nullptr);
  SecretCollection* collection = secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_NE(collection, nullptr);
  // The list borrows the collection: g_list_free releases the list cells only, and the
  // collection's own reference is dropped further down.
  GList* objects = g_list_append(nullptr, collection);
  // The call returns how many objects it locked, so 1 means that the collection was locked.
  EXPECT_EQ(secret_service_lock_sync(service, objects, nullptr, nullptr, &error), 1);
  g_list_free(objects);
  EXPECT_TRUE(secret_collection_get_locked(collection));
  g_object_unref(collection);
  g_object_unref(service);
}

// The order matters: two slots are filled while the keyring is still open, so that reading,
// replacing and deleting each have a locked item to fail on. The third slot stays empty, which
// sends its write down the path that creates an item and gives a different error text.
TEST(LockedKeyring, EveryOperationFailsWithTheKeychainsErrorAndNothingElseHoldsTheSecret) {
  auto keychain = platform::secret_service_keychain();
  ASSERT_TRUE(keychain->set(Slot::CabinetRefreshToken, Secret("stored-before")));
  ASSERT_TRUE(keychain->set(Slot::DaemonPairingToken, Secret("bearer-before")));
  lock_default_collection();

  const auto read = keychain->get(Slot::CabinetRefreshToken);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text(),
            "не удалось прочитать системное хранилище паролей: "
            "Cannot read an item in a locked collection");
  const auto replaced = keychain->set(Slot::CabinetRefreshToken, Secret("new"));
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error().text(),
            "не удалось записать системное хранилище паролей: "
            "Cannot change an item in a locked collection");
  const auto created = keychain->set(Slot::VpsMaintenanceSshKey, Secret("new"));
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().text(),
            "не удалось записать системное хранилище паролей: "
            "Cannot create an item in a locked collection");
  const auto cleared = keychain->remove(Slot::CabinetRefreshToken);
  ASSERT_FALSE(cleared);
  EXPECT_EQ(cleared.error().text(),
            "не удалось очистить системное хранилище паролей: "
            "Cannot delete an item in a locked collection");

  // Through the store: the failure reaches the command, nothing is kept aside.
  backend::test_support::TempDir dir("talvor-keychain");
  auto store = *backend::Store::create(dir.path(), keychain);
  ASSERT_FALSE(store->set_secret(Slot::VpsMaintenanceSshKey, Secret("new-maintenance-key")));
  // The slot has no item, so there is nothing locked to read and the answer is an ordinary empty
  // slot. This also shows that the failed write left nothing behind, either in the keychain or in
  // the store.
  EXPECT_EQ(*store->secret(Slot::VpsMaintenanceSshKey), std::nullopt);  // never written
  ASSERT_TRUE(store->save(backend::Settings{
      backend::VpsRecord{"198.51.100.4", 22, 9443, "", std::string(64, 'e'), ""}, std::nullopt}));
  // The pairing token is still in the keyring from before the lock. The endpoint must pass on the
  // read error and not act as if no token had been stored.
  const auto endpoint = backend::AppState{store}.endpoint();
  ASSERT_FALSE(endpoint);
  EXPECT_EQ(endpoint.error().code, "client_internal");
  EXPECT_EQ(endpoint.error().message,
            "не удалось прочитать системное хранилище паролей: "
            "Cannot read an item in a locked collection");
  // grep -l prints the names of matching files, so empty output means that no file in the store's
  // folder contains the refused key.
  EXPECT_EQ(shell("grep -rl new-maintenance-key '" + dir.path().string() + "'").out, "");
}

// ---------------------------------------------------------------- no service

TEST(NoSecretService, OperationsFailToOpenTheKeychain) {
  // Creating the keychain succeeds even without a session bus; the failure comes from each
  // operation. Only the start of the message is compared, because the rest describes the
  // underlying error and can vary between systems.
  auto keychain = platform::secret_service_keychain();
  const auto read = keychain->get(Slot::DaemonPairingToken);
  ASSERT_FALSE(read);
  EXPECT_TRUE(read.error().text().starts_with("не удалось открыть системное хранилище паролей: "))
      << read.error().text();
  const auto written = keychain->set(Slot::DaemonPairingToken, Secret("t"));
  ASSERT_FALSE(written);
  EXPECT_TRUE(
      written.error().text().starts_with("не удалось открыть системное хранилище паролей: "))
      << written.error().text();
  EXPECT_FALSE(keychain->remove(Slot::DaemonPairingToken));
}

}  // namespace
