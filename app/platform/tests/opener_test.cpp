// Which addresses leave the application for the system's programs, and which
// files it shows in the file manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "talvor/platform/opener.hpp"

using namespace talvor::platform;

namespace {

// Each row is tried against both link sources, so it carries two expected answers. They differ for
// mailto and tel, which the interface may open but a page navigation may not.
struct OpenCase {
  const char* name;
  const char* url;
  bool from_interface;
  bool from_navigation;
  // GoogleTest finds this function by argument-dependent lookup and prints the row by its name;
  // without it the parameter would show as raw bytes.
  friend void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }
};

class Opener : public testing::TestWithParam<OpenCase> {};

TEST_P(Opener, AllowsOnlyItsSchemes) {
  const auto& c = GetParam();
  EXPECT_EQ(may_open(c.url, LinkSource::Interface), c.from_interface);
  EXPECT_EQ(may_open(c.url, LinkSource::Navigation), c.from_navigation);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Opener,
    testing::Values(OpenCase{"https", "https://example.com/a?b=c#d", true, true},
                    OpenCase{"http_upper_case", "HTTP://example.com", true, true},
                    OpenCase{"mailto", "mailto:team@example.com", true, false},
                    OpenCase{"tel", "tel:+15550100", true, false},
                    OpenCase{"file", "file:///etc/passwd", false, false},
                    OpenCase{"javascript", "javascript:alert(1)", false, false},
                    OpenCase{"custom_scheme", "ostel://cfg/abc", false, false},
                    OpenCase{"no_host", "https:///etc/passwd", false, false},
                    OpenCase{"no_slashes", "https:example.com", false, false},
                    OpenCase{"space", "https://a b", false, false},
                    OpenCase{"newline", "https://a\nb", false, false},
                    OpenCase{"empty_mailto", "mailto:", false, false},
                    OpenCase{"no_scheme", "example.com", false, false},
                    OpenCase{"option_like", "--help", false, false}),
    [](const auto& c) { return std::string(c.param.name); });

struct RevealCase {
  const char* name;
  std::string path;   // "{dir}" stands for a fresh folder holding the file "trades.csv"
  std::string shown;  // empty when refused
  friend void PrintTo(const RevealCase& c, std::ostream* os) { *os << c.name; }
};

class Reveal : public testing::TestWithParam<RevealCase> {
 protected:
  // Runs once for the whole suite. The process id in the folder name keeps test processes running
  // at the same time out of each other's files.
  static void SetUpTestSuite() {
    dir_ = std::filesystem::temp_directory_path() / ("talvor-reveal-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "sub");
    std::ofstream(dir_ / "trades.csv") << "time,symbol\n";
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
  // The rows are built before SetUpTestSuite has chosen the folder, so they hold a placeholder
  // that is filled in only when a test runs. Only the first "{dir}" is replaced, and 5 is its
  // length: "{dir}/sub" becomes the folder's path followed by "/sub". Text without the placeholder
  // comes back unchanged.
  static std::string fill(std::string text) {
    if (const auto at = text.find("{dir}"); at != std::string::npos)
      text.replace(at, 5, dir_.string());
    return text;
  }
  static inline std::filesystem::path dir_;
};

TEST_P(Reveal, ShowsOnlyExistingAbsolutePaths) {
  const auto& c = GetParam();
  const auto shown = revealable(fill(c.path));
  if (c.shown.empty()) {
    // The message is evaluated only when the expectation fails, which is when shown holds a path,
    // so the dereference never meets an empty optional.
    EXPECT_FALSE(shown.has_value()) << shown->string();
  } else {
    ASSERT_TRUE(shown.has_value());
    // Comparing strings and not files makes the dot_dot_is_resolved row count: the "sub/.." part
    // has to be gone from the answer, though both spellings lead to the same file.
    EXPECT_EQ(shown->string(), fill(c.shown));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Reveal,
                         testing::Values(RevealCase{"file", "{dir}/trades.csv", "{dir}/trades.csv"},
                                         RevealCase{"folder", "{dir}/sub", "{dir}/sub"},
                                         RevealCase{"dot_dot_is_resolved",
                                                    "{dir}/sub/../trades.csv", "{dir}/trades.csv"},
                                         RevealCase{"missing", "{dir}/nope.csv", ""},
                                         RevealCase{"relative", "trades.csv", ""},
                                         RevealCase{"empty", "", ""},
                                         RevealCase{"newline", "{dir}/trades.csv\n", ""},
                                         RevealCase{"url_not_path", "file://{dir}/trades.csv", ""}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
