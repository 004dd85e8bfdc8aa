// export_csv: the exact bytes into the Downloads folder (else home) under a
// name that can only be a plain file of that folder.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "account_fixture.hpp"
#include "talvor/backend/commands/export_csv.hpp"

namespace talvor::backend::test_support {
namespace {

using test_support::PrintTo;

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ExportCsv : public AccountTest {
 public:
  ExportCsv() {
    fs::create_directories(downloads_);
    fs::create_directories(home_);
    host_.downloads = downloads_;
    host_.home = home_;
  }

  Answer save(std::string_view name, std::string_view content) {
    return call("export_csv", R"({"name":)" + json::to_text(std::string(name)) + R"(,"content":)" +
                                  json::to_text(std::string(content)) + "}");
  }

  TempDir root_{"talvor-export"};
  fs::path downloads_ = root_ / "Downloads";
  fs::path home_ = root_ / "home";
};

TEST_F(ExportCsv, WritesTheExactBytesAndAnswersThePath) {
  const std::string content = "time,side,qty\r\n1,buy,0.5\nцена;\"x\"";
  EXPECT_EQ(save("talvor-trades", content),
            (Answer{true, json::to_text((downloads_ / "talvor-trades.csv").string())}));
  EXPECT_EQ(read_file(downloads_ / "talvor-trades.csv"), content);
}

TEST_F(ExportCsv, TheSameNameTwiceLeavesTheSecondContent) {
  ASSERT_TRUE(save("journal", "first, longer content").resolved);
  ASSERT_TRUE(save("journal", "second").resolved);
  EXPECT_EQ(read_file(downloads_ / "journal.csv"), "second");
  EXPECT_EQ(std::distance(fs::directory_iterator(downloads_), fs::directory_iterator()), 1);
}

TEST_F(ExportCsv, WithoutDownloadsTheHomeFolder) {
  host_.downloads.reset();
  EXPECT_EQ(save("a", "x"), (Answer{true, json::to_text((home_ / "a.csv").string())}));
}

TEST_F(ExportCsv, WithNeitherFolderIsRefused) {
  host_.downloads.reset();
  host_.home.reset();
  EXPECT_EQ(save("a", "x"),
            (Answer{false, R"({"code":"save_dir_missing","params":{"detail":"no such folder )"
                           R"(here"},"message":"нет доступной папки для сохранения: no such )"
                           R"(folder here"})"}));
}

// A link standing at the file's name is replaced, the file it points to kept.
TEST_F(ExportCsv, NeverWritesThroughALinkAtItsName) {
  const fs::path elsewhere = root_ / "bashrc";
  std::ofstream(elsewhere) << "keep me";
  fs::create_symlink(elsewhere, downloads_ / "trades.csv");

  ASSERT_TRUE(save("trades", "new").resolved);
  EXPECT_EQ(read_file(elsewhere), "keep me");
  EXPECT_FALSE(fs::is_symlink(downloads_ / "trades.csv"));
  EXPECT_EQ(read_file(downloads_ / "trades.csv"), "new");
}

TEST_F(ExportCsv, AFolderInTheWayIsAWriteFailure) {
  fs::create_directories(downloads_ / "busy.csv");
  const Answer a = save("busy", "x");
  EXPECT_FALSE(a.resolved);
  EXPECT_TRUE(a.json.starts_with(R"({"code":"file_write_failed","params":{"detail":)")) << a.json;
}

// Hostile and odd names: only ASCII letters, digits, "-" and "_" are kept, so
// the file is always a plain one inside the folder.
struct NameCase {
  const char* name;
  const char* given;
  const char* stem;  // "" when refused as empty
};

class ExportName : public ExportCsv, public testing::WithParamInterface<NameCase> {};

TEST_P(ExportName, KeepsOnlyPlainCharacters) {
  const auto& c = GetParam();
  const Answer a = save(c.given, "x");
  if (*c.stem == '\0') {
    EXPECT_EQ(a, (Answer{false, R"({"code":"filename_empty","message":"пустое имя файла"})"}));
  } else {
    EXPECT_EQ(
        a, (Answer{true, json::to_text((downloads_ / (std::string(c.stem) + ".csv")).string())}));
  }
  for (const auto& entry : fs::recursive_directory_iterator(root_.path())) {
    if (entry.is_regular_file()) {
      EXPECT_EQ(entry.path().parent_path(), downloads_) << entry.path();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, ExportName,
    testing::Values(NameCase{"plain", "talvor-trades_2026", "talvor-trades_2026"},
                    NameCase{"spaces_and_dots", "my trades.v2.csv", "mytradesv2csv"},
                    NameCase{"parent_folder", "../../etc/passwd", "etcpasswd"},
                    NameCase{"absolute_path", "/tmp/x", "tmpx"},
                    NameCase{"backslashes", "..\\..\\x", "x"}, NameCase{"dots_only", "..", ""},
                    NameCase{"cyrillic_only", "сделки", ""}, NameCase{"empty", "", ""},
                    NameCase{"tab_and_newline", "a\tb\nc", "abc"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace talvor::backend::test_support
