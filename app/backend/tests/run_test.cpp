// Start-up: the context is built on a thread with an 8 MiB stack, a failure
// there ends the process with status 101, and the setup hook names a data
// directory it cannot resolve.
#include <gtest/gtest.h>
#include <pthread.h>

#include "talvor/backend/run.hpp"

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
  const auto state = setup_app(framework, stderr);
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error().text(), "resolve app data dir: no home directory");
}

}  // namespace
