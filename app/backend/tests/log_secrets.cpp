// Every test process of the account commands logs everything (trace) into a
// log file of its own and, when its tests are over, searches that file for
// each token and device code the tests met: none may be there.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

#include "account_fixture.hpp"
#include "talvor/backend/logging.hpp"

namespace talvor::backend::test_support {

namespace {

std::mutex secrets_mutex;
std::set<std::string>& secrets() {
  static std::set<std::string> all;
  return all;
}

class LogHoldsNoSecret : public testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::make_unique<TempDir>("talvor-account-log");
    setup_logging(dir_->path(), LogEnv{"trace", std::nullopt}, stderr);
  }

  void TearDown() override {
    setup_logging(std::nullopt, LogEnv{}, stderr);  // releases the file
    std::ifstream in(dir_->path() / "talvor.log", std::ios::binary);
    const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::lock_guard lock(secrets_mutex);
    for (const std::string& secret : secrets()) {
      EXPECT_EQ(log.find(secret), std::string::npos) << "the log holds a secret";
    }
    dir_.reset();
  }

 private:
  std::unique_ptr<TempDir> dir_;
};

const auto* const environment = testing::AddGlobalTestEnvironment(new LogHoldsNoSecret);

}  // namespace

void remember_secret(const std::string& value) {
  if (value.empty()) return;
  const std::lock_guard lock(secrets_mutex);
  secrets().insert(value);
}

}  // namespace talvor::backend::test_support
