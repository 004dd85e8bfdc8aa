// The JSONTestSuite parsing cases: y_ files read, n_ files are refused, i_ files
// may go either way but must not crash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "talvor/json/codec.hpp"

namespace fs = std::filesystem;

namespace {

// The suite is looked for beside the source root, not inside it: a root of /a/b leads to
// /a/shared/conformance.
fs::path suite_dir() {
  const char* source = std::getenv("TALVOR_SOURCE_DIR");
  const fs::path root = source != nullptr ? fs::path(source) : fs::current_path();
  return root.parent_path() / "shared" / "conformance" / "JSONTestSuite" / "test_parsing";
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(JsonTestSuite, AcceptsValidRefusesInvalid) {
  const fs::path dir = suite_dir();
  if (!fs::exists(dir)) GTEST_SKIP() << "no conformance suite at " << dir;
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    const auto result = talvor::json::parse_text(slurp(entry.path()));
    if (name.starts_with("y_")) {
      // The message is built only when the check fails, so error() is not called on a result that
      // holds a value.
      EXPECT_TRUE(result.has_value()) << name << ": " << result.error().message;
    } else if (name.starts_with("n_")) {
      EXPECT_FALSE(result.has_value()) << name << " was accepted";
    }
    // Files with other prefixes count too; for them it is enough that parse_text returns.
    ++seen;
  }
  // Without this, a directory that exists but is empty would pass with nothing parsed.
  EXPECT_GT(seen, 0);
}

}  // namespace
