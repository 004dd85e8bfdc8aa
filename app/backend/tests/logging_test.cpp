// Logging: the filter, the rotation at start-up, the two outputs and colour,
// private log files, and field values that cannot forge a line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "talvor/backend/logging.hpp"
#include "talvor/backend/test_support/captured.hpp"

using namespace talvor::backend;
namespace fs = std::filesystem;

namespace {

// Tables of cases drive the filter parser and the field escaper directly, while the other tests
// run the whole logger. Those seed old log files where needed, call setup_logging with a temporary
// stream in place of stdout, emit lines through the log functions, then read the stream and the
// file back. The outputs are shared by the whole process and stay in force until the next
// setup_logging call, so each fixture test must hand them back before its stream and folder go.
struct FilterCase {
  const char* name;
  const char* text;
  bool valid;
  const char* target;
  LogLevel level;
  friend void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }
};

class Filter : public testing::TestWithParam<FilterCase> {};

TEST_P(Filter, GivesTheLevelOfATarget) {
  const auto& c = GetParam();
  // A rejected text yields no filter, so the level check below runs on the info fallback: "loud"
  // fails to parse and target x is then expected at Info.
  const auto filter = LogFilter::parse(c.text);
  ASSERT_EQ(filter.has_value(), c.valid);
  EXPECT_EQ(filter.value_or(LogFilter::info()).level_for(c.target), c.level);
}

// A directive covers its target and whatever lies below it after "::", not any name with the same
// beginning: talvor::client=trace reaches talvor::client::ws but leaves talvor::clientele at warn.
// For talvor::backend::setup both talvor and talvor::backend match, and the longer one gives
// Debug.
INSTANTIATE_TEST_SUITE_P(
    Cases, Filter,
    testing::Values(FilterCase{"plain_level", "debug", true, "talvor::x", LogLevel::Debug},
                    FilterCase{"target_below_default", "warn,talvor::client=trace", true,
                               "talvor::client::ws", LogLevel::Trace},
                    FilterCase{"other_target_keeps_default", "warn,talvor::client=trace", true,
                               "talvor::clientele", LogLevel::Warn},
                    FilterCase{"longest_match_wins", "talvor=error,talvor::backend=debug", true,
                               "talvor::backend::setup", LogLevel::Debug},
                    FilterCase{"unnamed_targets_stay_at_info", "talvor::client=off", true,
                               "talvor::backend", LogLevel::Info},
                    FilterCase{"malformed_level", "loud", false, "x", LogLevel::Info},
                    FilterCase{"missing_level", "talvor=", false, "x", LogLevel::Info},
                    FilterCase{"empty", "", false, "x", LogLevel::Info}),
    [](const auto& c) { return std::string(c.param.name); });

// Reads bytes as they are, with no newline translation. A file that cannot be opened reads as an
// empty string, not as an error.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string slurp(std::FILE* f) {
  return talvor::backend::test_support::captured(f);
}

class Logging : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run in parallel processes out of each
    // other's folders.
    dir_ =
        fs::temp_directory_path() / ("talvor-log-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier process with the same id may have left. The folder is not created
    // here, so tests can see the logger create it.
    fs::remove_all(dir_);
    out_ = std::tmpfile();
  }
  void TearDown() override {
    // This has to come before fclose, since the logger holds out_ and a later line would go to a
    // closed stream.
    setup_logging(std::nullopt, LogEnv{}, stderr);  // release the file and the stream
    std::fclose(out_);
    fs::remove_all(dir_);
  }
  // Lays down a current log of the given size and an older generation, to be called before
  // setup_logging. The word "previous" shows afterwards whether the older generation was replaced.
  void write_log_of(std::uintmax_t bytes) {
    fs::create_directories(dir_);
    std::ofstream(dir_ / "talvor.log") << std::string(bytes, 'x');
    std::ofstream(dir_ / "talvor.log.1") << "previous";
  }

  fs::path dir_;
  std::FILE* out_ = nullptr;
};

TEST_F(Logging, EveryEventGoesToStdoutAndThenTheFileWithoutColour) {
  EXPECT_EQ(setup_logging(dir_ / "a" / "b", LogEnv{}, out_), LogOutputs::StdoutAndFile);
  log::info("talvor::backend::test", "hello", {{"count", 3}, {"slot", "daemon_pairing_token"}});
  log::debug("talvor::backend::test", "hidden");
  const std::string file = slurp(dir_ / "a" / "b" / "talvor.log");
  // Equal bytes mean stdout is uncoloured too while a file is open, although no_color is unset;
  // with stdout alone the same setting gives colour.
  EXPECT_EQ(slurp(out_), file);
  EXPECT_NE(file.find(" INFO talvor::backend::test: hello count=3 slot=daemon_pairing_token\n"),
            std::string::npos)
      << file;
  EXPECT_EQ(file.find("hidden"), std::string::npos);
  EXPECT_EQ(file.find('\x1b'), std::string::npos);
  // 2026-01-02T03:04:05.123456Z: an RFC 3339 stamp in UTC with microseconds.
  ASSERT_GE(file.size(), 28u);
  // The stamp takes 27 characters, indexes 0 to 26, so the size check above keeps these lookups in
  // range.
  EXPECT_EQ(file[4], '-');
  EXPECT_EQ(file[10], 'T');
  EXPECT_EQ(file[19], '.');
  EXPECT_EQ(file[26], 'Z');
}

mode_t mode_of(const fs::path& p) {
  // Zeroed first, so a path that cannot be read gives mode 0 and fails the comparison. The mask
  // drops the file type bits and keeps the permissions.
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST_F(Logging, FolderAndFileAreTheUsersAloneWhateverTheMask) {
  // Under this mask, default creation modes would give 0755 folders and 0644 files, so the private
  // modes must come from the logger itself. The mask belongs to the process and is put back
  // straight after setup.
  const mode_t old_mask = ::umask(022);
  setup_logging(dir_ / "logs", LogEnv{}, out_);
  ::umask(old_mask);
  log::info("t", "private");
  EXPECT_EQ(mode_of(dir_), 0700u);
  EXPECT_EQ(mode_of(dir_ / "logs"), 0700u);
  EXPECT_EQ(mode_of(dir_ / "logs" / "talvor.log"), 0600u);
}

TEST_F(Logging, AnOpenLogFromBeforeIsNarrowed) {
  // Ten bytes stay far below the rotation size, so the same file is kept and its old content must
  // survive the change of mode.
  write_log_of(10);
  fs::permissions(dir_, fs::perms(0755));
  fs::permissions(dir_ / "talvor.log", fs::perms(0644));
  setup_logging(dir_, LogEnv{}, out_);
  EXPECT_EQ(mode_of(dir_), 0700u);
  EXPECT_EQ(mode_of(dir_ / "talvor.log"), 0600u);
  EXPECT_EQ(slurp(dir_ / "talvor.log"), std::string(10, 'x'));
}

TEST_F(Logging, AFieldWithALineBreakStaysOnItsLine) {
  setup_logging(dir_, LogEnv{}, out_);
  // The value imitates a complete second log line after its line break. Written raw it would make
  // two lines; escaped, the break becomes a backslash and an n.
  log::warn("t", "bad host", {{"host", "h\n2026-01-01T00:00:00.000000Z ERROR t: forged"}});
  const std::string text = slurp(dir_ / "talvor.log");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_NE(text.find("host=h\\n2026-01-01T00:00:00.000000Z ERROR t: forged\n"), std::string::npos)
      << text;
}

struct EscapeCase {
  const char* name;
  std::string value;
  std::string written;
  friend void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }
};

class FieldValue : public testing::TestWithParam<EscapeCase> {};

TEST_P(FieldValue, IsWrittenWithItsControlsEscaped) {
  std::string line = "k=";
  append_escaped(line, GetParam().value);
  EXPECT_EQ(line, "k=" + GetParam().written);
}

// The NUL case passes its length of 4, as the string would otherwise end at the NUL. The C1
// literal is split because "31" would be read as more hex digits; its two UTF-8 bytes are one
// control character, written as \x9b. Doubling backslashes keeps a real backslash and n distinct
// from an escaped line feed.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldValue,
    testing::Values(EscapeCase{"plain_text_unchanged", "daemon_pairing_token",
                               "daemon_pairing_token"},
                    EscapeCase{"cyrillic_unchanged", "ошибка чтения", "ошибка чтения"},
                    EscapeCase{"line_feed", "a\nb", "a\\nb"},
                    EscapeCase{"carriage_return", "a\rb", "a\\rb"},
                    EscapeCase{"tab", "a\tb", "a\\tb"},
                    EscapeCase{"escape_sequence", "\x1b[31mred", "\\x1b[31mred"},
                    EscapeCase{"nul_and_delete", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
                    EscapeCase{"c1_control",
                               "a\xc2\x9b"
                               "31m",
                               "a\\x9b31m"},
                    EscapeCase{"backslash_doubled", "C:\\n", "C:\\\\n"},
                    EscapeCase{"latin1_letter_kept", "caf\xc3\xa9", "caf\xc3\xa9"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(Logging, MalformedFilterFallsBackToInfo) {
  setup_logging(dir_, LogEnv{"this is not a filter", std::nullopt}, out_);
  log::debug("t", "debug line");
  log::warn("t", "warn line");
  const std::string text = slurp(out_);
  EXPECT_EQ(text.find("debug line"), std::string::npos);
  EXPECT_NE(text.find(" WARN t: warn line"), std::string::npos);
}

TEST_F(Logging, FilterFromTheEnvironmentLetsDebugThrough) {
  // The directive for talvor::x also admits its child talvor::x::y, while talvor::z falls under
  // the info default.
  setup_logging(dir_, LogEnv{"info,talvor::x=debug", std::nullopt}, out_);
  log::debug("talvor::x::y", "wanted");
  log::debug("talvor::z", "unwanted");
  const std::string text = slurp(out_);
  EXPECT_NE(text.find("DEBUG talvor::x::y: wanted"), std::string::npos);
  EXPECT_EQ(text.find("unwanted"), std::string::npos);
}

TEST_F(Logging, FileOfExactlyTheThresholdIsAppendedTo) {
  write_log_of(log_rotate_bytes);
  setup_logging(dir_, LogEnv{}, out_);
  log::info("t", "appended");
  // The limit is exclusive at start-up, and the write that crosses it does not move the file by
  // itself: the line lands in the old file, which stays in place.
  EXPECT_GT(fs::file_size(dir_ / "talvor.log"), log_rotate_bytes);
  EXPECT_EQ(slurp(dir_ / "talvor.log.1"), "previous");
}

TEST_F(Logging, OneByteMoreIsMovedAsideReplacingTheOldGeneration) {
  write_log_of(log_rotate_bytes + 1);
  setup_logging(dir_, LogEnv{}, out_);
  log::info("t", "fresh");
  // The size identifies the moved file: the seeded log now stands where "previous" was, and the
  // new log holds just the short line.
  EXPECT_EQ(fs::file_size(dir_ / "talvor.log.1"), log_rotate_bytes + 1);
  EXPECT_LT(fs::file_size(dir_ / "talvor.log"), 200u);
}

// Garbage from a peer at debug level once wrote hundreds of megabytes: the
// file is moved aside whenever it grows past the size, not only at start-up.
TEST_F(Logging, ARunningLogIsMovedAsideOnceItGrowsPastTheSize) {
  write_log_of(10);
  setup_logging(dir_, LogEnv{}, out_);
  const std::string filler(1000, 'f');
  std::uintmax_t written = 0;
  for (int i = 0; written < 3 * log_rotate_bytes; ++i) {
    // The changing n keeps the lines distinct; identical ones would be folded into a count and the
    // file would hardly grow.
    log::info("t", "line", {{"n", i}, {"filler", filler}});
    written += filler.size();
  }
  // A file may pass the limit by the one line that crosses it, about 1000 bytes of filler plus
  // stamp and fields, hence the allowance of 2000. The loop writes over three times the limit, so
  // the file is moved more than once.
  EXPECT_LE(fs::file_size(dir_ / "talvor.log"), log_rotate_bytes + 2000);
  EXPECT_LE(fs::file_size(dir_ / "talvor.log.1"), log_rotate_bytes + 2000);
  EXPECT_GT(fs::file_size(dir_ / "talvor.log.1"), log_rotate_bytes);
  // The file opened after a move must be as private as the first one.
  EXPECT_EQ(mode_of(dir_ / "talvor.log"), 0600u);
}

// A line repeated back to back is written once and then counted, in the
// file; standard output (a terminal or the runner's error stream) gets each.
TEST_F(Logging, ALineRepeatedBackToBackIsCountedInTheFile) {
  setup_logging(dir_, LogEnv{}, out_);
  // The first of the 1000 is written and 999 are held as a count, which goes out when a different
  // line arrives, at the level of the repeated line.
  for (int i = 0; i < 1000; ++i) log::warn("talvor_client::ws", "ws: unknown frame", {{"e", "x"}});
  log::info("t", "other");
  log::info("t", "other");
  log::warn("talvor_client::ws", "ws: unknown frame", {{"e", "x"}});
  setup_logging(std::nullopt, LogEnv{}, stderr);  // the file closes, with its last count
  const std::string file = slurp(dir_ / "talvor.log");
  std::vector<std::string> lines;
  std::istringstream in(file);
  // Drops the 27-character stamp and one space. The space still leading each expected line is
  // padding, as levels are set to a width of five.
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(28));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       " WARN talvor_client::ws: ws: unknown frame e=x",
                       " WARN (the line before came 999 more times)",
                       " INFO t: other",
                       " INFO (the line before came 1 more time)",
                       " WARN talvor_client::ws: ws: unknown frame e=x",
                   }));
  const std::string out = slurp(out_);
  // The stream gets every call and no count lines: 1000 + 2 + 1 = 1003.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1003);
}

struct ColourCase {
  const char* name;
  // Unset and set to an empty string are separate cases here, though both leave colour on.
  std::optional<std::string> no_color;
  bool coloured;
  friend void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }
};

// The parameter comes through WithParamInterface because Logging already derives from
// testing::Test, and TestWithParam would add a second such base.
class StdoutOnly : public Logging, public testing::WithParamInterface<ColourCase> {};

TEST_P(StdoutOnly, ColourUnlessNoColorIsNonEmpty) {
  // A log directory below a regular file cannot be created.
  std::ofstream(fs::temp_directory_path() / "talvor-not-a-dir") << "x";
  const fs::path impossible = fs::temp_directory_path() / "talvor-not-a-dir" / "logs";
  // A folder that cannot be made is no failure: setup reports the reduced outputs and logging goes
  // on to the stream.
  EXPECT_EQ(setup_logging(impossible, LogEnv{std::nullopt, GetParam().no_color}, out_),
            LogOutputs::StdoutOnly);
  log::error("t", "shown");
  const std::string text = slurp(out_);
  EXPECT_NE(text.find("t: shown"), std::string::npos);
  EXPECT_EQ(text.find('\x1b') != std::string::npos, GetParam().coloured) << text;
}

INSTANTIATE_TEST_SUITE_P(Cases, StdoutOnly,
                         testing::Values(ColourCase{"unset", std::nullopt, true},
                                         ColourCase{"empty", std::string(), true},
                                         ColourCase{"set", std::string("1"), false}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(Logging, NoDirectoryMeansStdoutOnly) {
  // The no_color value of "1" keeps escape sequences out, so the level, target and message can be
  // matched as one piece of text.
  EXPECT_EQ(setup_logging(std::nullopt, LogEnv{std::nullopt, std::string("1")}, out_),
            LogOutputs::StdoutOnly);
  log::info("t", "line");
  EXPECT_NE(slurp(out_).find(" INFO t: line\n"), std::string::npos);
}

}  // namespace
