// Version comparison part by part, and the refusal to install over a newer program.
#include <gtest/gtest.h>

#include "talvor/installer/versions.hpp"

namespace installer = talvor::installer;

namespace {

struct NewerCase {
  const char* a;
  const char* b;
  bool newer;
  // GoogleTest finds this by argument-dependent lookup and prints the two versions instead of the
  // struct's raw bytes.
  friend void PrintTo(const NewerCase& c, std::ostream* os) { *os << c.a << " vs " << c.b; }
};

class IsNewer : public testing::TestWithParam<NewerCase> {};

TEST_P(IsNewer, ComparesNumbersNotText) {
  EXPECT_EQ(installer::is_newer(GetParam().a, GetParam().b), GetParam().newer)
      << GetParam().a << " vs " << GetParam().b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsNewer,
    testing::Values(NewerCase{"1.7.0", "1.6.1", true}, NewerCase{"1.6.1", "1.7.0", false},
                    NewerCase{"1.10", "1.9.9", true}, NewerCase{"1.6", "1.6.0", false},
                    NewerCase{"1.6.1", "1.6.1.0", false}, NewerCase{"1.6.1.1", "1.6.1", true},
                    NewerCase{"2", "10", false}, NewerCase{"1-beta", "0.9", false},
                    NewerCase{" 2 . 0", "1.9", true}, NewerCase{"+3", "2", true},
                    NewerCase{"99999999999999999999", "1", false}, NewerCase{"", "0", false}));

TEST(DowngradeBlocker, RefusesOnlyANewerInstalledProgram) {
  EXPECT_EQ(installer::downgrade_blocker(std::nullopt, "1.6.1"), std::nullopt);
  // Equal versions pass, so the same version can be installed again.
  EXPECT_EQ(installer::downgrade_blocker("1.6.1", "1.6.1"), std::nullopt);
  EXPECT_EQ(installer::downgrade_blocker("1.5.9", "1.6.1"), std::nullopt);

  const auto refusal = installer::downgrade_blocker("1.7.0", "1.6.1");
  // ASSERT rather than EXPECT: the lines below dereference the optional.
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->code(), talvor::proto::ErrorCode::DaemonDowngrade);
  EXPECT_EQ(refusal->message(),
            "на сервере работает демон 1.7.0, а в этой сборке терминала — 1.6.1. Ставить более "
            "старую версию нельзя: обновите приложение");
  // The installed version is the first argument and the embedded one the second; these checks
  // would catch a swap.
  EXPECT_EQ(refusal->params().at("installed").as_string(), "1.7.0");
  EXPECT_EQ(refusal->params().at("embedded").as_string(), "1.6.1");
}

}  // namespace
