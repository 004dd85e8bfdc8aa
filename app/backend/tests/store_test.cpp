// The store: its folder and files private to the user, atomic and serialised
// saves, the keychain cache (read once, never older than a concurrent write),
// the sign-out wipe, the start-up audit and the endpoint's refusals.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <barrier>
#include <cstdio>
#include <fstream>
#include <latch>
#include <sstream>
#include <thread>

#include "talvor/backend/app_state.hpp"
#include "talvor/backend/logging.hpp"
#include "talvor/backend/private_files.hpp"
#include "talvor/backend/test_support/captured.hpp"
#include "talvor/backend/test_support/memory_keychain.hpp"
#include "talvor/backend/test_support/temp_dir.hpp"

using namespace talvor::backend;
using talvor::backend::test_support::MemoryKeychain;
using talvor::backend::test_support::TempDir;
using talvor::json::Secret;
using Op = MemoryKeychain::Operation;
namespace fs = std::filesystem;

namespace {

// The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type: a
// folder's 040700 becomes 0700, so files and folders compare the same way.
mode_t mode_of(const fs::path& p) {
  // Zeroed first because the result of stat is not checked: a path it cannot read gives 0, which
  // equals neither 0600 nor 0700.
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// Returns the bytes unchanged, and an empty string when the file cannot be opened.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The endpoint test spells out this host, port and run of 64 'c' characters again in its expected
// value, so a change here needs the same change there.
const VpsRecord record{"203.0.113.7", 22, 8443, "SHA256:fp", std::string(64, 'c'), "1.6.1"};

// gtest builds a new fixture for each test, so no test sees another's folder, keychain or cache.
class StoreTest : public ::testing::Test {
 protected:
  // Runs after the member initialisers, so the folder and keychain already exist. The result is
  // dereferenced unchecked: these tests presume that creating a store works, which the StoreCreate
  // tests check on their own.
  StoreTest() { store_ = *Store::create(data_dir(), keychain_); }

  // Two levels below the temporary folder, neither of which exists beforehand, so the store has to
  // make both.
  fs::path data_dir() const { return dir_ / "share" / "com.ostel.talvor"; }

  TempDir dir_{"talvor-store"};
  // Shared with the store, so a test can plant values, count calls and make operations fail
  // without going through the store and its cache.
  std::shared_ptr<MemoryKeychain> keychain_ = std::make_shared<MemoryKeychain>();
  // Declared last and so destroyed first, while its folder is still there.
  std::shared_ptr<Store> store_;
};

// ---------------------------------------------------------------- the folder and the file

TEST(StoreCreate, MakesTheDataFolderPrivateWhateverTheMask) {
  TempDir dir("talvor-store");
  // Under this mask a folder asked for with 0777 would come out as 0755, so 0700 below can only
  // come from the store. The mask belongs to the whole process and is put back before the first
  // assertion that could leave the test.
  const mode_t old_mask = ::umask(022);
  auto store = Store::create(dir / "a" / "com.ostel.talvor", std::make_shared<MemoryKeychain>());
  ::umask(old_mask);
  ASSERT_TRUE(store);
  // The missing parent is made private too, not just the last folder.
  EXPECT_EQ(mode_of(dir / "a"), 0700u);
  EXPECT_EQ(mode_of(dir / "a" / "com.ostel.talvor"), 0700u);
  EXPECT_EQ((*store)->path(), dir / "a" / "com.ostel.talvor" / "settings.json");
  EXPECT_FALSE(fs::exists((*store)->path()));  // not created until a save
}

TEST(StoreCreate, NarrowsAFolderAnEarlierVersionMadeOpen) {
  TempDir dir("talvor-store");
  fs::create_directory(dir / "data");
  // Set explicitly, since the mode create_directory gives depends on the mask of whoever runs the
  // test.
  fs::permissions(dir / "data", fs::perms(0755));
  ASSERT_TRUE(Store::create(dir / "data", std::make_shared<MemoryKeychain>()));
  EXPECT_EQ(mode_of(dir / "data"), 0700u);
}

TEST(StoreCreate, AFolderThatCannotBeMadeFailsWithItsContext) {
  TempDir dir("talvor-store");
  // A regular file in the place of a parent folder makes the creation fail whatever rights the
  // user has.
  std::ofstream(dir / "file") << "x";
  auto store = Store::create(dir / "file" / "data", std::make_shared<MemoryKeychain>());
  ASSERT_FALSE(store);
  // The first cause is the store's own context; the system's reason is looked for in the full
  // text.
  EXPECT_EQ(store.error().causes().front().text, "create app data dir");
  EXPECT_NE(store.error().text().find("Not a directory"), std::string::npos)
      << store.error().text();
}

TEST_F(StoreTest, FreshInstallLoadsEmptyAndTheFirstSaveCreatesAPrivateFile) {
  EXPECT_EQ(store_->load(), Settings{});
  // A mask of 0 strips nothing, so the 0600 below must have been asked for by the save itself.
  const mode_t old_mask = ::umask(0);
  ASSERT_TRUE(store_->save(Settings{record, "ru"}));
  ::umask(old_mask);
  EXPECT_EQ(mode_of(store_->path()), 0600u);
  EXPECT_EQ(slurp(store_->path()), settings_text(Settings{record, "ru"}));
  EXPECT_EQ(store_->load(), (Settings{record, "ru"}));
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(data_dir()), fs::directory_iterator()), 1);
}

TEST_F(StoreTest, UnknownKeysAreGoneAfterTheNextSave) {
  std::ofstream(store_->path()) << R"({"theme":"dark","cabinet_locale":"en"})";
  // Even an update that changes nothing loads the file and writes it back. Only the known keys
  // survive that trip, and the missing record is written out as null.
  ASSERT_TRUE(store_->update([](Settings&) {}));
  EXPECT_EQ(slurp(store_->path()), "{\n  \"vps\": null,\n  \"cabinet_locale\": \"en\"\n}");
}

TEST_F(StoreTest, ADamagedRecordIsDroppedByTheNextSaveOfAnyCaller) {
  // A record with nothing but a host does not load as a record, yet the language beside it stays
  // readable. The update touches only the language, so the damaged record leaves the file as a
  // side effect.
  std::ofstream(store_->path()) << R"({"vps":{"host":"h"},"cabinet_locale":"ru"})";
  ASSERT_TRUE(store_->update([](Settings& s) { s.cabinet_locale = "en"; }));
  EXPECT_EQ(store_->load(), (Settings{std::nullopt, "en"}));
}

TEST_F(StoreTest, AFailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
  ASSERT_TRUE(store_->save(Settings{record, "ru"}));
  // A folder where the file should be: the rename over it fails.
  fs::remove(store_->path());
  fs::create_directory(store_->path());
  // With something inside, the folder cannot be cleared away by a plain remove either, so the save
  // has no way to succeed.
  std::ofstream(store_->path() / "keep") << "x";
  const auto saved = store_->save(Settings{});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().causes().front().text, "write settings");
  EXPECT_NE(saved.error().text().find("rename"), std::string::npos) << saved.error().text();
  // The iterator does not descend, so the one entry is the folder itself and "keep" is not
  // counted; a temporary file would make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(data_dir()), fs::directory_iterator()), 1);
}

// Two commands that each change one key at the same time keep both changes.
TEST_F(StoreTest, ConcurrentUpdatesNeverLoseAChange) {
  // A lost change depends on timing, so the race is run many times, each round starting from empty
  // settings so that neither change can be left over from the round before.
  for (int round = 0; round < 100; ++round) {
    ASSERT_TRUE(store_->save(Settings{}));
    // Lets neither thread go until both have arrived, which makes their updates overlap as often
    // as possible.
    std::barrier start(2);
    std::thread pair([&] {
      start.arrive_and_wait();
      ASSERT_TRUE(store_->update([](Settings& s) { s.vps = record; }));
    });
    std::thread language([&] {
      start.arrive_and_wait();
      ASSERT_TRUE(store_->update([](Settings& s) { s.cabinet_locale = "en"; }));
    });
    pair.join();
    language.join();
    // If loading and saving were not one locked step, both threads could read empty settings, and
    // the later save would write its own key with the other still null.
    ASSERT_EQ(store_->load(), (Settings{record, "en"})) << "round " << round;
  }
}

// The process dies after the new bytes are written and flushed but before the
// rename: the old settings stay whole, and the next save still works.
TEST_F(StoreTest, AProcessKilledBeforeTheRenameLeavesTheOldSettingsWhole) {
  const Settings before{record, "ru"};
  ASSERT_TRUE(store_->save(before));
  // The child reports through this pipe that it has reached the hook, so the parent does not have
  // to guess with a sleep when to kill it.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    (void)replace_file(store_->path(), settings_text(Settings{}), [&] {
      // The value does not matter, only its arrival: it tells the parent that the child is inside
      // the hook, where it stays until the signal.
      const char byte = 1;
      (void)::write(ready[1], &byte, 1);
      ::pause();  // killed here
    });
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  // Blocks until the child reports. The parent has closed its own write end, so a child that ended
  // early gives end of file and a result of 0 instead of a hang.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Death by signal proves that the child did not run on past the hook to its normal exit.
  ASSERT_TRUE(WIFSIGNALED(status));

  EXPECT_EQ(store_->load(), before);
  EXPECT_EQ(slurp(store_->path()), settings_text(before));
  // Whatever the killed child left behind must not stop a later save.
  ASSERT_TRUE(store_->save(Settings{std::nullopt, "en"}));
  EXPECT_EQ(store_->load(), (Settings{std::nullopt, "en"}));
}

// ---------------------------------------------------------------- secrets

TEST_F(StoreTest, AnEmptySlotIsReadFromTheKeychainOnce) {
  EXPECT_EQ(*store_->secret(Slot::DaemonPairingToken), std::nullopt);
  EXPECT_EQ(*store_->secret(Slot::DaemonPairingToken), std::nullopt);
  // Two reads and one keychain call: "empty" is remembered as an answer of its own, distinct from
  // a slot that was not read yet.
  EXPECT_EQ(keychain_->calls(Op::Get, Slot::DaemonPairingToken), 1);
}

TEST_F(StoreTest, AWrittenSecretIsAnsweredWithoutReadingTheKeychain) {
  ASSERT_TRUE(store_->set_secret(Slot::CabinetRefreshToken, Secret("rt-1")));
  // Looks into the keychain directly and is not counted as a read, which keeps the count of 0
  // below meaningful.
  EXPECT_EQ(keychain_->peek(Slot::CabinetRefreshToken), "rt-1");
  EXPECT_EQ(*store_->secret(Slot::CabinetRefreshToken), Secret("rt-1"));
  EXPECT_EQ(keychain_->calls(Op::Get, Slot::CabinetRefreshToken), 0);
}

TEST_F(StoreTest, ClearingANeverWrittenSlotSucceedsAndIsRemembered) {
  ASSERT_TRUE(store_->clear_secret(Slot::VpsMaintenanceSshKey));
  EXPECT_EQ(keychain_->calls(Op::Remove, Slot::VpsMaintenanceSshKey), 1);
  EXPECT_EQ(*store_->secret(Slot::VpsMaintenanceSshKey), std::nullopt);
  // A successful clear leaves "empty" in the cache, so the read above needed no keychain call.
  EXPECT_EQ(keychain_->calls(Op::Get, Slot::VpsMaintenanceSshKey), 0);
}

TEST_F(StoreTest, AFailedReadIsNotCachedAndIsTriedAgain) {
  keychain_->put(Slot::DaemonPairingToken, "tok");
  // Stays in force for each later read until accept is called.
  keychain_->refuse(Op::Get, "The name org.freedesktop.secrets was not provided");
  const auto failed = store_->secret(Slot::DaemonPairingToken);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(),
            "не удалось прочитать системное хранилище паролей: "
            "The name org.freedesktop.secrets was not provided");
  keychain_->accept(Op::Get);
  EXPECT_EQ(*store_->secret(Slot::DaemonPairingToken), Secret("tok"));
  // The refused read counts as a call as well: one failure and one retry. A cached failure would
  // have left this at 1.
  EXPECT_EQ(keychain_->calls(Op::Get, Slot::DaemonPairingToken), 2);
}

TEST_F(StoreTest, AFailedWriteKeepsTheKnownValue) {
  ASSERT_TRUE(store_->set_secret(Slot::DaemonPairingToken, Secret("old")));
  keychain_->refuse(Op::Set, "Cannot create an item in a locked collection");
  const auto failed = store_->set_secret(Slot::DaemonPairingToken, Secret("new"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(),
            "не удалось записать системное хранилище паролей: "
            "Cannot create an item in a locked collection");
  // The cache takes a new value only once the keychain has accepted it; otherwise the store would
  // hand out a secret that is gone after a restart.
  EXPECT_EQ(*store_->secret(Slot::DaemonPairingToken), Secret("old"));
}

TEST_F(StoreTest, AFailedClearKeepsTheKnownValue) {
  ASSERT_TRUE(store_->set_secret(Slot::CabinetRefreshToken, Secret("rt")));
  keychain_->refuse(Op::Remove, "locked");
  const auto failed = store_->clear_secret(Slot::CabinetRefreshToken);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "не удалось очистить системное хранилище паролей: locked");
  // The same rule for clearing: the slot is not treated as empty while the keychain still holds
  // the secret.
  EXPECT_EQ(*store_->secret(Slot::CabinetRefreshToken), Secret("rt"));
}

TEST_F(StoreTest, ForgettingMakesTheNextReadSeeAnotherProgramsChange) {
  ASSERT_TRUE(store_->set_secret(Slot::DaemonPairingToken, Secret("ours")));
  keychain_->put(Slot::DaemonPairingToken, "theirs");
  // The planted value is not seen yet, because the slot is known and is answered from the cache.
  EXPECT_EQ(*store_->secret(Slot::DaemonPairingToken), Secret("ours"));
  store_->forget_cached();
  EXPECT_EQ(*store_->secret(Slot::DaemonPairingToken), Secret("theirs"));
}

// A read of an unknown slot that began before a write or clear of the same
// slot finishes after it: the cache keeps what the write left, not the
// older answer of the read.
struct RaceCase {
  const char* name;
  bool clear;  // the writer clears instead of writing "new"
  // What the store must answer once both the read and the write have ended; no value means the
  // slot is known to be empty.
  std::optional<Secret> after;
  friend void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.name; }
};

class CacheRace : public StoreTest, public ::testing::WithParamInterface<RaceCase> {};

// Two latches force the one order that matters: the read takes "old" from the keychain and is held
// there, the write completes, and only then does the read return to the store.
TEST_P(CacheRace, AnOlderReadNeverOverwritesANewerWrite) {
  keychain_->put(Slot::DaemonPairingToken, "old");
  std::latch read_done(1);
  std::latch write_done(1);
  // The hook runs on the reader's thread, inside the keychain call, with the old value already
  // taken.
  keychain_->on_read([&](Slot) {
    read_done.count_down();
    write_done.wait();
  });
  // The reader itself may still return "old", since it began before the write; it just must not
  // put that value in the cache.
  std::thread reader([&] { EXPECT_EQ(*store_->secret(Slot::DaemonPairingToken), Secret("old")); });
  read_done.wait();
  // A latch of 1 may be counted down only once, so the hook must not run for another read.
  keychain_->on_read(nullptr);
  // This has to complete while the read is still held. A store that kept one lock across the
  // keychain read would hang here, with the writer waiting for the reader and the reader for
  // write_done.
  if (GetParam().clear) {
    ASSERT_TRUE(store_->clear_secret(Slot::DaemonPairingToken));
  } else {
    ASSERT_TRUE(store_->set_secret(Slot::DaemonPairingToken, Secret("new")));
  }
  write_done.count_down();
  reader.join();
  EXPECT_EQ(*store_->secret(Slot::DaemonPairingToken), GetParam().after);
  // The single call is the reader's, so the answer just above came from what the write left in the
  // cache.
  EXPECT_EQ(keychain_->calls(Op::Get, Slot::DaemonPairingToken), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, CacheRace,
                         ::testing::Values(RaceCase{"write", false, Secret("new")},
                                           RaceCase{"clear", true, std::nullopt}),
                         [](const auto& c) { return std::string(c.param.name); });

// ---------------------------------------------------------------- wipe

TEST_F(StoreTest, WipeEmptiesTheSlotsAndTheSettings) {
  ASSERT_TRUE(store_->save(Settings{record, "ru"}));
  // Each slot is filled so that one the wipe skipped would show up below.
  for (Slot slot : all_slots) ASSERT_TRUE(store_->set_secret(slot, Secret("s")));
  ASSERT_TRUE(store_->wipe());
  for (Slot slot : all_slots) {
    EXPECT_EQ(keychain_->peek(slot), std::nullopt) << slot_name(slot);
    EXPECT_EQ(*store_->secret(slot), std::nullopt);
  }
  // The settings file is rewritten as empty settings, not deleted.
  EXPECT_EQ(slurp(store_->path()), settings_text(Settings{}));
}

TEST_F(StoreTest, WipeSucceedsWhenTheKeychainRefusesAndReadsTheSlotsAfresh) {
  ASSERT_TRUE(store_->save(Settings{record, "ru"}));
  ASSERT_TRUE(store_->set_secret(Slot::CabinetRefreshToken, Secret("rt")));
  keychain_->refuse(Op::Remove, "locked");
  ASSERT_TRUE(store_->wipe());
  EXPECT_EQ(store_->load(), Settings{});
  // One refusal does not end the loop: a removal is tried for each slot, and none is repeated.
  for (Slot slot : all_slots) EXPECT_EQ(keychain_->calls(Op::Remove, slot), 1);
  // The wipe drops the cache even though the removal failed, so the store reads the keychain again
  // and reports the secret that is really still there. Answering "empty" would hide it until the
  // next start.
  EXPECT_EQ(*store_->secret(Slot::CabinetRefreshToken), Secret("rt"));
  EXPECT_EQ(keychain_->calls(Op::Get, Slot::CabinetRefreshToken), 1);
}

TEST_F(StoreTest, WipeReportsAFailedSave) {
  // Unlike a refusing keychain, a failed save makes the whole wipe fail, because the server record
  // might still be on disk.
  fs::create_directory(store_->path());  // the file cannot be replaced
  const auto wiped = store_->wipe();
  ASSERT_FALSE(wiped);
  EXPECT_EQ(wiped.error().causes().front().text, "write settings");
}

// ---------------------------------------------------------------- log lines

class StoreLog : public StoreTest {
 protected:
  // The store was already created in the fixture's constructor, before any test here points
  // logging at this file.
  void SetUp() override { out_ = std::tmpfile(); }
  void TearDown() override {
    // Logging goes back to stderr before the file is closed; in the other order a later log line
    // would be written to a closed stream.
    setup_logging(std::nullopt, LogEnv{}, stderr);
    std::fclose(out_);
  }
  std::string logged() { return talvor::backend::test_support::captured(out_); }
  std::FILE* out_ = nullptr;
};

TEST_F(StoreLog, AuditNamesWhatIsStoredButNoValue) {
  setup_logging(std::nullopt, LogEnv{std::nullopt, std::string("1")}, out_);
  ASSERT_TRUE(store_->save(Settings{record, std::nullopt}));
  // Planted behind the store's back, so the audit has to read it through the store and no write
  // line is logged for it.
  keychain_->put(Slot::CabinetRefreshToken, "rt-secret");
  store_->audit_slots();
  keychain_->refuse(Op::Get, "no service");
  // Without this the second audit would answer from the slots cached by the first and never meet
  // the refusal.
  store_->forget_cached();
  store_->audit_slots();
  const std::string text = logged();
  EXPECT_NE(text.find("INFO talvor::backend::store: startup: storage state cabinet=есть "
                      "daemon=нет ssh=нет vps=true\n"),
            std::string::npos)
      << text;
  // An unreadable slot is reported as a read error, not as missing, and one failure does not cut
  // the line short. The record's state comes from the settings file, so it stays true.
  EXPECT_NE(text.find("startup: storage state cabinet=ошибка чтения daemon=ошибка чтения "
                      "ssh=ошибка чтения vps=true\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("rt-secret"), std::string::npos);
}

TEST_F(StoreLog, AuditTouchesNothingWhenItsEventIsFilteredOut) {
  setup_logging(std::nullopt, LogEnv{std::string("warn"), std::string("1")}, out_);
  store_->audit_slots();
  // The audit's keychain reads serve only its log line, so with that line filtered out none may be
  // made.
  for (Slot slot : all_slots) EXPECT_EQ(keychain_->calls(Op::Get, slot), 0);
  EXPECT_EQ(logged(), "");
}

TEST_F(StoreLog, WritesAndDeletesNameTheSlotNeverTheValue) {
  setup_logging(std::nullopt, LogEnv{std::nullopt, std::string("1")}, out_);
  ASSERT_TRUE(store_->set_secret(Slot::VpsMaintenanceSshKey, Secret("-----BEGIN KEY-----")));
  ASSERT_TRUE(store_->clear_secret(Slot::VpsMaintenanceSshKey));
  ASSERT_TRUE(store_->wipe());
  const std::string text = logged();
  EXPECT_NE(text.find(" INFO talvor::backend::store: secret: write slot=vps_maintenance_ssh_key\n"),
            std::string::npos)
      << text;
  EXPECT_NE(
      text.find(" WARN talvor::backend::store: secret: delete slot=vps_maintenance_ssh_key\n"),
      std::string::npos);
  EXPECT_NE(text.find(" WARN talvor::backend::store: sign-out: wiping all secrets and the server "
                      "record\n"),
            std::string::npos);
  // Searches the whole log, so the write, the delete and the wipe are all covered.
  EXPECT_EQ(text.find("BEGIN KEY"), std::string::npos);
}

// ---------------------------------------------------------------- the endpoint

struct EndpointCase {
  const char* name;
  std::optional<std::string> settings_file;  // none: no file
  // No value means the slot is empty, while "" is a stored token that happens to be empty; the
  // endpoint refuses the first and passes the second on.
  std::optional<std::string> token;          // the slot's content
  std::optional<std::string> keychain_fault;
  // Compared as exact text, so the order of the keys counts: code, then params if there are any,
  // then message.
  std::string refusal;  // the CommandError's JSON, empty when the endpoint resolves
  friend void PrintTo(const EndpointCase& c, std::ostream* os) { *os << c.name; }
};

class Endpoint : public StoreTest, public ::testing::WithParamInterface<EndpointCase> {};

TEST_P(Endpoint, ResolvesOrRefuses) {
  const EndpointCase& c = GetParam();
  // Written directly, not through the store, so that a case can supply a damaged file that the
  // store would not produce itself.
  if (c.settings_file) std::ofstream(store_->path()) << *c.settings_file;
  if (c.token) keychain_->put(Slot::DaemonPairingToken, *c.token);
  if (c.keychain_fault) keychain_->refuse(Op::Get, *c.keychain_fault);
  const std::string before = c.settings_file ? slurp(store_->path()) : "";

  const AppState state{store_};
  const auto endpoint = state.endpoint();
  if (c.refusal.empty()) {
    ASSERT_TRUE(endpoint) << talvor::json::to_text(endpoint.error());
    EXPECT_EQ(*endpoint, (talvor::client::DaemonEndpoint{"203.0.113.7", Secret(*c.token),
                                                         std::string(64, 'c'), 8443}));
  } else {
    ASSERT_FALSE(endpoint);
    EXPECT_EQ(talvor::json::to_text(endpoint.error()), c.refusal);
    // The record is checked before the token, so an unpaired app never touches the keychain. That
    // is why a locked keychain still gives "not connected" in the unpaired case.
    if (endpoint.error().code == "vps_not_connected") {
      EXPECT_EQ(keychain_->calls(Op::Get, Slot::DaemonPairingToken), 0);
    }
  }
  if (c.settings_file) {
    // Resolving only reads: even a damaged record stays in the file until something saves.
    EXPECT_EQ(slurp(store_->path()), before);  // never changed
  }
}

// Built from `record`, which is defined earlier in the same file and is therefore initialised
// first.
const std::string paired_file = settings_text(Settings{record, std::nullopt});

// A damaged record is refused exactly like a missing one. An empty slot and a failed read stay
// apart: the first gives daemon_token_missing, the second client_internal with the keychain's own
// reason in its detail, even though a token is stored.
INSTANTIATE_TEST_SUITE_P(
    Cases, Endpoint,
    ::testing::Values(
        EndpointCase{"paired", paired_file, "tok", std::nullopt, ""},
        EndpointCase{"empty_token_passed_on", paired_file, "", std::nullopt, ""},
        EndpointCase{"fresh_install", std::nullopt, "tok", std::nullopt,
                     R"({"code":"vps_not_connected",)"
                     R"("message":"сервер ещё не подключён — запустите мастер установки"})"},
        EndpointCase{"damaged_record", R"({"vps":{"host":"h"}})", "tok", std::nullopt,
                     R"({"code":"vps_not_connected",)"
                     R"("message":"сервер ещё не подключён — запустите мастер установки"})"},
        EndpointCase{"unpaired_does_not_read_a_failing_keychain", std::nullopt, std::nullopt,
                     "locked",
                     R"({"code":"vps_not_connected",)"
                     R"("message":"сервер ещё не подключён — запустите мастер установки"})"},
        EndpointCase{"no_token", paired_file, std::nullopt, std::nullopt,
                     R"({"code":"daemon_token_missing",)"
                     R"("message":"нет токена доступа к серверу — переподключите VPS"})"},
        EndpointCase{"keychain_unreadable", paired_file, "tok", "locked",
                     R"({"code":"client_internal","params":{"detail":"не удалось прочитать )"
                     R"(системное хранилище паролей: locked"},"message":"не удалось прочитать )"
                     R"(системное хранилище паролей: locked"})"}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
