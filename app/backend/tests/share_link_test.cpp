// Share links: which URLs are share links, what accepting one does (the code
// kept, the window raised, the interface told), the latest code winning and
// taken once, and links the application was launched with.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "talvor/backend/logging.hpp"
#include "talvor/backend/run.hpp"
#include "talvor/backend/share_link.hpp"
#include "talvor/backend/test_support/bare_host.hpp"
#include "talvor/backend/test_support/captured.hpp"
#include "talvor/backend/test_support/temp_dir.hpp"

using namespace talvor::backend;
namespace fs = std::filesystem;

namespace {

// Share links are tested in three steps: the URL check alone, then accept and listen against a
// fake desktop, then the setup hook as a whole. The fake desktop writes window raises and
// interface events into one list, so their order can be compared as well as their number. An
// accepted code waits in a ShareLinks object until take hands it out. Tests that redirect logging
// to a temporary file must point it back at stderr before that file is closed.
struct UrlCase {
  const char* name;
  const char* url;
  std::optional<std::string> code;
  friend void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }
};

class Url : public testing::TestWithParam<UrlCase> {};

TEST_P(Url, IsAShareLinkOrNot) {
  // An empty optional means the URL is not a share link; otherwise the code comes back in upper
  // case.
  EXPECT_EQ(share_link::code_of(GetParam().url), GetParam().code);
}

// A code is exactly ten ASCII letters or digits, so nine and eleven both fail. The Cyrillic row
// has five letters of two bytes each, ten bytes in all, so a check of the byte length alone would
// let it through. A query or a fragment is dropped before the check, while a trailing slash or a
// second segment makes the link foreign. Scheme and host must match as a whole, in either letter
// case.
INSTANTIATE_TEST_SUITE_P(
    Cases, Url,
    testing::Values(UrlCase{"plain", "ostel://cfg/abcde12345", "ABCDE12345"},
                    UrlCase{"any_letter_case", "OSTEL://CFG/AbCdE12345", "ABCDE12345"},
                    UrlCase{"query", "ostel://cfg/abcde12345?x=1", "ABCDE12345"},
                    UrlCase{"fragment", "ostel://cfg/ABCDE12345#top", "ABCDE12345"},
                    UrlCase{"digits_only", "ostel://cfg/0123456789", "0123456789"},
                    UrlCase{"nine_characters", "ostel://cfg/abcde1234", std::nullopt},
                    UrlCase{"eleven_characters", "ostel://cfg/abcde123456", std::nullopt},
                    UrlCase{"a_hyphen", "ostel://cfg/abcde-1234", std::nullopt},
                    UrlCase{"trailing_slash", "ostel://cfg/abcde12345/", std::nullopt},
                    UrlCase{"two_segments", "ostel://cfg/abcde12345/x", std::nullopt},
                    UrlCase{"percent_encoded", "ostel://cfg/abcde%3112345", std::nullopt},
                    UrlCase{"ten_bytes_of_cyrillic",
                            "ostel://cfg/\xd0\xb0\xd0\xb1\xd0\xb2\xd0\xb3\xd0\xb4", std::nullopt},
                    UrlCase{"no_path", "ostel://cfg", std::nullopt},
                    UrlCase{"root_path", "ostel://cfg/", std::nullopt},
                    UrlCase{"no_host", "ostel:abcde12345", std::nullopt},
                    UrlCase{"no_host_but_a_path", "ostel:/abcde12345", std::nullopt},
                    UrlCase{"empty_host", "ostel:///abcde12345", std::nullopt},
                    UrlCase{"other_host", "ostel://cfg.example.com/abcde12345", std::nullopt},
                    UrlCase{"other_scheme", "https://cfg/abcde12345", std::nullopt},
                    UrlCase{"scheme_prefix_only", "ostelx://cfg/abcde12345", std::nullopt},
                    UrlCase{"not_a_url", "ostel://cfg/abc de12345", std::nullopt},
                    UrlCase{"empty", "", std::nullopt}),
    [](const auto& c) { return std::string(c.param.name); });

// The desktop as share links see it: what it was launched with, what it
// delivers later, and what the window and the interface were told.
class FakeDesktop : public test_support::BareHost {
 public:
  // A test that needs a log file sets log_dir; the others get the answer of BareHost.
  Chained<fs::path> app_log_dir() const override {
    if (log_dir) return *log_dir;
    return BareHost::app_log_dir();
  }
  void emit(std::string_view event, std::string payload) override {
    // Event and payload become one string, as in "share-link null", so a test can compare a whole
    // sequence at once.
    events.push_back(std::string(event) + " " + payload);
  }
  void on_open_urls(std::function<void(std::vector<std::string>)> on_open) override {
    // The callback is only kept; a test calls open itself to play a link that arrives while the
    // application runs.
    open = std::move(on_open);
  }
  Chained<std::vector<std::string>> launch_urls() const override { return launched; }
  // Goes into the same list as emitted events, which is what makes the order of the two visible.
  void raise_main_window() override { events.push_back("raise"); }

  std::optional<fs::path> log_dir;
  // Holds either a list or an error. The default, an empty list, stands for a launch without
  // links.
  Chained<std::vector<std::string>> launched = std::vector<std::string>{};
  std::function<void(std::vector<std::string>)> open;
  std::vector<std::string> events;
};

// Each test gets its own desktop, ShareLinks and log file, so neither codes nor log lines carry
// over from one test to the next.
class Accept : public testing::Test {
 protected:
  void SetUp() override {
    log_ = std::tmpfile();
    // Colour is switched off because the tests search for level, module and message as one
    // unbroken piece of text.
    setup_logging(std::nullopt, LogEnv{.no_color = "1"}, log_);
  }
  void TearDown() override {
    // Logging has to leave log_ before it is closed, or the next log line would go to a closed
    // stream.
    setup_logging(std::nullopt, LogEnv{}, stderr);
    std::fclose(log_);
  }
  void accept(std::vector<std::string> urls) { share_link::accept(desktop_, links_, urls); }
  std::string log() { return test_support::captured(log_); }

  std::FILE* log_ = nullptr;
  FakeDesktop desktop_;
  ShareLinks links_;
};

TEST_F(Accept, StoresTheCodeThenRaisesTheWindowThenTellsTheInterface) {
  accept({"ostel://cfg/abcde12345"});
  // The payload is null: the event only says that a code is waiting, and the code itself has to be
  // fetched with take.
  EXPECT_EQ(desktop_.events, (std::vector<std::string>{"raise", "share-link null"}));
  EXPECT_NE(log().find("INFO talvor::backend::share_link: ссылка на настройку ABCDE12345"),
            std::string::npos)
      << log();
  EXPECT_EQ(links_.take(), "ABCDE12345");
  // The first take emptied the store, so a second one finds nothing.
  EXPECT_EQ(links_.take(), std::nullopt);
}

TEST_F(Accept, TakesTheFirstShareLinkOfAList) {
  // The foreign link in front is passed over, and the second share link is dropped, not queued.
  accept({"https://example.com/", "ostel://cfg/first12345", "ostel://cfg/secnd12345"});
  EXPECT_EQ(links_.take(), "FIRST12345");
  // One raise and one event: the whole list counts as a single acceptance.
  EXPECT_EQ(desktop_.events.size(), 2u);
}

TEST_F(Accept, TheLatestCodeWinsAndIsTakenOnce) {
  accept({"ostel://cfg/first12345"});
  accept({"ostel://cfg/secnd12345"});
  // The second accept overwrote the first code. No queue is kept, so the next take is empty.
  EXPECT_EQ(links_.take(), "SECND12345");
  EXPECT_EQ(links_.take(), std::nullopt);
  // Two entries for each accept: the replaced code had raised the window and told the interface as
  // well.
  EXPECT_EQ(desktop_.events.size(), 4u);
}

TEST_F(Accept, AListWithoutAShareLinkOnlyWarns) {
  // Both links have the right scheme and host but fail on the code part, so this covers near
  // misses and not just foreign addresses.
  accept({"ostel://cfg/abcde12345/", "ostel://cfg/abcde1234"});
  EXPECT_EQ(links_.take(), std::nullopt);
  EXPECT_TRUE(desktop_.events.empty());
  EXPECT_NE(log().find("WARN talvor::backend::share_link: ссылка не про настройку, пропущена"),
            std::string::npos)
      << log();
}

TEST_F(Accept, AnEmptyListDoesNothing) {
  accept({});
  EXPECT_TRUE(desktop_.events.empty());
  // No warning either, unlike a list that has links but no share link among them.
  EXPECT_EQ(log(), "");
}

TEST_F(Accept, AKeptCodeSurvivesALaterForeignLink) {
  accept({"ostel://cfg/abcde12345"});
  // A list without a share link leaves the store alone; it does not clear the code kept before.
  accept({"https://example.com/"});
  EXPECT_EQ(links_.take(), "ABCDE12345");
}

TEST_F(Accept, ListenTakesLaunchLinksAtOnceAndLaterOnesAsTheyCome) {
  desktop_.launched = std::vector<std::string>{"ostel://cfg/launch1234"};
  // Launch links are handled before listen returns, which is why the code can be taken on the next
  // line.
  share_link::listen(desktop_, links_);
  EXPECT_EQ(links_.take(), "LAUNCH1234");
  // Calling an empty std::function throws, so the test stops here if listen registered no
  // callback.
  ASSERT_TRUE(desktop_.open);
  desktop_.open({"ostel://cfg/later12345"});
  EXPECT_EQ(links_.take(), "LATER12345");
}

TEST_F(Accept, UnreadableLaunchLinksAreIgnored) {
  // An error in place of a list is treated like a launch without links: no code, no event and no
  // log line.
  desktop_.launched = std::unexpected(ErrorChain::message("no command line"));
  share_link::listen(desktop_, links_);
  EXPECT_EQ(links_.take(), std::nullopt);
  EXPECT_TRUE(desktop_.events.empty());
  EXPECT_EQ(log(), "");
}

// The setup hook takes a launch link in after logging is set up (it is in the
// log file) and before the data directory, so it waits even when that fails.
TEST(SetupHook, TakesALaunchLinkBeforeTheDataDirectory) {
  const test_support::TempDir dir("talvor-links");
  FakeDesktop desktop;
  // Puts the log file into the temporary directory, where the end of the test reads it back.
  desktop.log_dir = dir.path();
  desktop.launched = std::vector<std::string>{"ostel://cfg/abcde12345"};
  ShareLinks links;
  std::FILE* out = std::tmpfile();
  // Setup is expected to fail here, as BareHost has no data directory to offer. links belongs to
  // the test and not to the returned state, so the code outlives the failure.
  const auto state = setup_app(desktop, links, out);
  // setup_app pointed logging at out, so it is moved away before out is closed.
  setup_logging(std::nullopt, LogEnv{}, stderr);
  std::fclose(out);

  ASSERT_FALSE(state);
  EXPECT_EQ(state.error().text(), "resolve app data dir: no data dir in tests");
  EXPECT_EQ(links.take(), "ABCDE12345");
  std::stringstream logged;
  // If the file is missing or empty, nothing is copied and the search below fails.
  logged << std::ifstream(dir / "talvor.log").rdbuf();
  EXPECT_NE(logged.str().find("ссылка на настройку ABCDE12345"), std::string::npos) << logged.str();
}

}  // namespace
