// Start-up: the context is built on a thread with an 8 MiB stack, a failure
// there ends the process with status 101, and the setup hook builds the store
// over a private data directory, or names the directory it cannot resolve.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "talvor/backend/logging.hpp"
#include "talvor/backend/run.hpp"
#include "talvor/backend/test_support/memory_keychain.hpp"
#include "talvor/backend/test_support/temp_dir.hpp"

using namespace talvor::backend;

namespace {

class FakeFramework : public Framework {
 public:
  explicit FakeFramework(bool context_fails) : context_fails_(context_fails) {}

  void build_context() override {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack_size);
    pthread_attr_destroy(&attr);
    if (context_fails_) throw std::runtime_error("no assets");
  }
  void run_event_loop(std::function<Chained<void>()> setup, CallSink) override {
    setup_result = setup().has_value();
  }
  Chained<std::filesystem::path> app_data_dir() const override {
    return std::unexpected(ErrorChain::message("no home directory"));
  }
  Chained<std::filesystem::path> app_log_dir() const override {
    return std::unexpected(ErrorChain::message("no home directory"));
  }
  std::shared_ptr<Keychain> keychain() override { return nullptr; }
  void emit(std::string_view, std::string) override {}

  std::size_t stack_size = 0;
  bool setup_result = true;

 private:
  bool context_fails_;
};

TEST(Run, BuildsTheContextOnAnEightMebibyteStack) {
  FakeFramework framework(false);
  EXPECT_EQ(run(framework), 0);
  EXPECT_EQ(framework.stack_size, 8'388'608u);
  EXPECT_FALSE(framework.setup_result);  // no data directory: the hook fails
}

TEST(Run, ContextFailureExitsWith101) {
  EXPECT_EXIT(
      {
        FakeFramework framework(true);
        run(framework);
      },
      testing::ExitedWithCode(101), "building the application context failed: no assets");
}

TEST(SetupHook, UnresolvableDataDirectoryIsNamed) {
  FakeFramework framework(false);
  ShareLinks links;
  const auto state = setup_app(framework, links, stderr);
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error().text(), "resolve app data dir: no home directory");
}

class DesktopDirs : public Host {
 public:
  explicit DesktopDirs(std::filesystem::path home) : home_(std::move(home)) {}
  Chained<std::filesystem::path> app_data_dir() const override {
    return home_ / "com.ostel.talvor";
  }
  Chained<std::filesystem::path> app_log_dir() const override {
    return home_ / "com.ostel.talvor" / "logs";
  }
  std::shared_ptr<Keychain> keychain() override { return keychain_; }
  void emit(std::string_view, std::string) override {}

  std::shared_ptr<test_support::MemoryKeychain> keychain_ =
      std::make_shared<test_support::MemoryKeychain>();

 private:
  std::filesystem::path home_;
};

TEST(SetupHook, BuildsTheStoreInAPrivateFolderAndLogsTheStorageState) {
  test_support::TempDir home("talvor-setup");
  DesktopDirs host(home / "share");
  host.keychain_->put(Slot::DaemonPairingToken, "tok");
  ShareLinks links;
  const auto state = setup_app(host, links, stderr);
  setup_logging(std::nullopt, LogEnv{}, stderr);  // release the log file
  ASSERT_TRUE(state) << state.error().text();
  const auto data_dir = home / "share" / "com.ostel.talvor";
  EXPECT_EQ(state->store->path(), data_dir / "settings.json");
  struct stat st {};
  ASSERT_EQ(::stat(data_dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  std::ifstream log(data_dir / "logs" / "talvor.log");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("startup: storage state cabinet=нет daemon=есть ssh=нет vps=false"),
            std::string::npos)
      << text.str();
  // The audit filled the cache: the token is not read again.
  EXPECT_TRUE(*state->store->secret(Slot::DaemonPairingToken));
  EXPECT_EQ(
      host.keychain_->calls(test_support::MemoryKeychain::Operation::Get, Slot::DaemonPairingToken),
      1);
}

}  // namespace
