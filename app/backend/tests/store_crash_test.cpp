// The store against a crashing machine and a second process: a process
// killed at each step of pairing, forgetting or saving leaves the record and
// the token of one server (or no record), and no temporary file for good;
// two processes changing the settings at once lose no change.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "talvor/backend/private_files.hpp"
#include "talvor/backend/store.hpp"
#include "talvor/backend/test_support/temp_dir.hpp"

using namespace talvor::backend;
using talvor::backend::test_support::TempDir;
using talvor::json::Secret;
namespace fs = std::filesystem;

namespace {

// A keychain whose items outlive the process, as the desktop's do: one file
// per slot, each replaced whole.
class FileKeychain : public Keychain {
 public:
  explicit FileKeychain(fs::path dir) : dir_(std::move(dir)) { fs::create_directories(dir_); }

  Chained<std::optional<Secret>> get(Slot slot) override {
    std::ifstream in(file_of(slot), std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return Secret(text.str());
  }
  Chained<void> set(Slot slot, const Secret& value) override {
    return replace_file(file_of(slot), value.reveal());
  }
  Chained<void> remove(Slot slot) override {
    fs::remove(file_of(slot));
    return {};
  }

 private:
  fs::path file_of(Slot slot) const { return dir_ / slot_name(slot); }
  fs::path dir_;
};

// Two servers, each with the token it issued.
const VpsRecord server_a{"203.0.113.7", 22, 8443, "SHA256:a", std::string(64, 'a'), "1.6.1"};
const VpsRecord server_b{"198.51.100.9", 22, 8443, "", std::string(64, 'b'), ""};
const Secret token_a("token-issued-by-a");
const Secret token_b("token-issued-by-b");

// Runs `operation` on a store of its own in a child process that dies at the
// `kill_at`-th step (from 0); true when the child got that far and died there.
bool killed_at(const fs::path& data_dir, const fs::path& keychain_dir, int kill_at,
               const std::function<void(Store&)>& operation) {
  const pid_t child = ::fork();
  if (child == 0) {
    int steps = 0;
    auto store = Store::create(data_dir, std::make_shared<FileKeychain>(keychain_dir),
                               [&](std::string_view) {
                                 if (steps++ == kill_at) ::_exit(9);
                               });
    if (!store) ::_exit(2);
    operation(**store);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << "the child crashed on its own";
  if (WEXITSTATUS(status) == 2) ADD_FAILURE() << "the child could not open its store";
  return WEXITSTATUS(status) == 9;
}

// The temporary files of saves beside the settings.
int leftovers(const fs::path& data_dir) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(data_dir)) {
    if (entry.path().filename().string().starts_with(".settings.json.")) ++count;
  }
  return count;
}

struct CrashCase {
  const char* name;
  std::optional<VpsRecord> paired_before;  // with its own token
  std::function<void(Store&)> operation;
  std::optional<VpsRecord> paired_after;  // when nothing was killed
  friend void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }
};

class KilledAtEveryStep : public testing::TestWithParam<CrashCase> {};

TEST_P(KilledAtEveryStep, LeavesOneServersRecordAndTokenOrNoRecord) {
  const CrashCase& c = GetParam();
  for (int kill_at = 0;; ++kill_at) {
    TempDir dir("talvor-crash");
    const fs::path data_dir = dir.path() / "data";
    const fs::path keychain_dir = dir.path() / "keychain";
    auto keychain = std::make_shared<FileKeychain>(keychain_dir);
    {
      auto before = *Store::create(data_dir, keychain);
      if (c.paired_before) {
        const Secret& token = c.paired_before == server_a ? token_a : token_b;
        ASSERT_TRUE(before->pair(*c.paired_before, token));
      }
      ASSERT_TRUE(before->update([](Settings& s) { s.cabinet_locale = "ru"; }));
    }
    const bool killed = killed_at(data_dir, keychain_dir, kill_at, c.operation);

    // What the next start finds.
    auto after = *Store::create(data_dir, keychain);
    const Settings settings = after->load();
    const auto token = *after->secret(Slot::DaemonPairingToken);
    SCOPED_TRACE(std::string("killed at step ") + std::to_string(kill_at));
    EXPECT_EQ(settings.cabinet_locale, "ru") << "the settings file was damaged";
    // A record is a server's by its address (a reinstall changes its version).
    if (settings.vps && settings.vps->host == server_a.host) {
      EXPECT_EQ(token, token_a) << "server A's record beside another token";
    } else if (settings.vps && settings.vps->host == server_b.host) {
      EXPECT_EQ(token, token_b) << "server B's record beside another token";
    } else {
      EXPECT_EQ(settings.vps, std::nullopt) << "a record of neither server";
    }
    EXPECT_EQ(leftovers(data_dir), 0) << "an interrupted save left its file behind";
    if (!killed) {
      EXPECT_EQ(settings.vps, c.paired_after);
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Store, KilledAtEveryStep,
    testing::Values(
        CrashCase{"pairing_another_server", server_a,
                  [](Store& s) { (void)s.pair(server_b, token_b); }, server_b},
        CrashCase{"pairing_the_first_server", std::nullopt,
                  [](Store& s) { (void)s.pair(server_b, token_b); }, server_b},
        CrashCase{"installing_over_another_server", server_b,
                  [](Store& s) { (void)s.pair(server_a, token_a); }, server_a},
        CrashCase{"reinstalling_without_a_new_token", server_a,
                  [](Store& s) {
                    VpsRecord updated = server_a;
                    updated.daemon_version = "1.7.0";
                    (void)s.pair(updated, std::nullopt);
                  },
                  [] {
                    VpsRecord updated = server_a;
                    updated.daemon_version = "1.7.0";
                    return updated;
                  }()},
        CrashCase{"forgetting", server_a,
                  [](Store& s) {
                    (void)s.forget_server({Slot::DaemonPairingToken, Slot::VpsMaintenanceSshKey});
                  },
                  std::nullopt},
        CrashCase{"changing_the_language", server_a,
                  [](Store& s) { (void)s.update([](Settings& x) { x.cabinet_locale = "ru"; }); },
                  server_a}),
    [](const auto& c) { return std::string(c.param.name); });

// An older version's crash left a temporary file; the next start deletes it
// and nothing else.
TEST(StoreLeftovers, TheNextStartDeletesTheTemporaryFilesOfInterruptedSaves) {
  TempDir dir("talvor-leftovers");
  const fs::path data_dir = dir.path() / "data";
  fs::create_directories(data_dir);
  std::ofstream(data_dir / ".settings.json.Ab12Cd") << R"({"vps":null})";
  std::ofstream(data_dir / ".settings.json.keep") << "not one of ours: another length";
  std::ofstream(data_dir / "settings.json.Ab12Cd") << "not hidden";
  std::ofstream(data_dir / "settings.json") << "{}";
  ASSERT_TRUE(Store::create(data_dir, std::make_shared<FileKeychain>(dir.path() / "k")));
  EXPECT_FALSE(fs::exists(data_dir / ".settings.json.Ab12Cd"));
  EXPECT_TRUE(fs::exists(data_dir / ".settings.json.keep"));
  EXPECT_TRUE(fs::exists(data_dir / "settings.json.Ab12Cd"));
  EXPECT_TRUE(fs::exists(data_dir / "settings.json"));
}

// The window and the headless runner each add their changes at the same
// time: every change of both is in the file at the end.
TEST(StoreProcesses, TwoProcessesUpdatingAtOnceLoseNoChange) {
  TempDir dir("talvor-two-processes");
  const fs::path data_dir = dir.path() / "data";
  auto keychain = std::make_shared<FileKeychain>(dir.path() / "k");
  ASSERT_TRUE((*Store::create(data_dir, keychain))->save(Settings{std::nullopt, ""}));
  constexpr int kChanges = 150;
  std::vector<pid_t> children;
  for (const char letter : {'a', 'b'}) {
    const pid_t child = ::fork();
    if (child == 0) {
      auto store = *Store::create(data_dir, std::make_shared<FileKeychain>(dir.path() / "k"));
      for (int i = 0; i < kChanges; ++i) {
        if (!store->update([&](Settings& s) { s.cabinet_locale->push_back(letter); })) {
          ::_exit(1);
        }
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string all = *(*Store::create(data_dir, keychain))->load().cabinet_locale;
  EXPECT_EQ(std::count(all.begin(), all.end(), 'a'), kChanges);
  EXPECT_EQ(std::count(all.begin(), all.end(), 'b'), kChanges);
}

}  // namespace
