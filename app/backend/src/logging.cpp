/*
 * Decides which events are logged and writes them to stdout and, when it can be had, a log file.
 * setup_logging parses the filter, builds the sinks and publishes both as one immutable Installed
 * object through an atomic pointer. log::enabled and log::event load that object on each call, and
 * events before the first setup are dropped. The spdlog logger lets every level through, so
 * LogFilter alone decides.
 */
#include "talvor/backend/logging.hpp"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ansicolor_sink.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "log_file_sink.hpp"
#include "talvor/backend/private_files.hpp"

namespace talvor::backend {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- filter

namespace {

// Names match exactly and in lower case; "INFO" or an empty name gives no level, which makes
// LogFilter::parse refuse the whole text.
std::optional<LogLevel> level_named(std::string_view name) {
  if (name == "trace") return LogLevel::Trace;
  if (name == "debug") return LogLevel::Debug;
  if (name == "info") return LogLevel::Info;
  if (name == "warn" || name == "warning") return LogLevel::Warn;
  if (name == "error" || name == "err") return LogLevel::Error;
  if (name == "off") return LogLevel::Off;
  return std::nullopt;
}

// Matches whole path segments: "talvor::backend" covers itself and "talvor::backend::invoke", but
// not "talvor::backends".
bool covers(std::string_view directive, std::string_view target) {
  if (!target.starts_with(directive)) return false;
  return target.size() == directive.size() || target.substr(directive.size()).starts_with("::");
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

LogFilter LogFilter::info() {
  return LogFilter{};
}

// Reads items separated by commas: a bare level sets the default, target=level adds a directive.
// "warn, talvor::backend=debug" gives the default Warn and one directive. A single bad item
// refuses everything, and so does a trailing comma, because it leaves an empty item.
std::optional<LogFilter> LogFilter::parse(std::string_view text) {
  LogFilter filter;
  if (trim(text).empty()) return std::nullopt;
  while (true) {
    const auto comma = text.find(',');
    // Without a comma, find gives npos and substr takes all that is left.
    const std::string_view item = trim(text.substr(0, comma));
    const auto equals = item.find('=');
    if (equals == std::string_view::npos) {
      const auto level = level_named(item);
      if (!level) return std::nullopt;
      filter.default_level_ = *level;
    } else {
      const std::string_view target = trim(item.substr(0, equals));
      const auto level = level_named(trim(item.substr(equals + 1)));
      if (target.empty() || !level) return std::nullopt;
      filter.directives_.push_back(Directive{std::string(target), *level});
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return filter;
}

LogLevel LogFilter::level_for(std::string_view target) const {
  LogLevel level = default_level_;
  std::size_t best = 0;
  for (const Directive& d : directives_) {
    // The longest covering directive wins, whatever the order: with talvor=warn and
    // talvor::backend=debug, the target talvor::backend::invoke gets Debug. The >= lets the later
    // of two directives for the same target win.
    if (covers(d.target, target) && d.target.size() >= best) {
      best = d.target.size();
      level = d.level;
    }
  }
  return level;
}

LogEnv LogEnv::from_process() {
  LogEnv env;
  // getenv returns null for an unset variable, which leaves the field without a value.
  if (const char* v = std::getenv("SPDLOG_LEVEL")) env.filter = v;
  if (const char* v = std::getenv("NO_COLOR")) env.no_color = v;
  return env;
}

// ---------------------------------------------------------------- outputs

namespace {

// Filter and logger are replaced together, so an event never combines the filter of one setup with
// the logger of another.
struct Installed {
  LogFilter filter;
  std::shared_ptr<spdlog::logger> logger;
};

// Built on first use, so code that logs during static initialization finds a valid, null pointer.
std::atomic<std::shared_ptr<const Installed>>& installed() {
  static std::atomic<std::shared_ptr<const Installed>> state;
  return state;
}

spdlog::level::level_enum spdlog_level(LogLevel level) {
  switch (level) {
    case LogLevel::Trace:
      return spdlog::level::trace;
    case LogLevel::Debug:
      return spdlog::level::debug;
    case LogLevel::Info:
      return spdlog::level::info;
    case LogLevel::Warn:
      return spdlog::level::warn;
    case LogLevel::Error:
      return spdlog::level::err;
    case LogLevel::Off:
      break;
  }
  return spdlog::level::off;
}

// The level in capitals, padded to five characters; events only ever carry
// the levels spdlog_level gives.
std::string_view level_caps(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace:
      return "TRACE";
    case spdlog::level::debug:
      return "DEBUG";
    case spdlog::level::info:
      return " INFO";
    case spdlog::level::warn:
      return " WARN";
    default:
      return "ERROR";
  }
}

// Prints the level by level_caps in place of spdlog's own lower-case names of varying width.
class LevelFlag : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&,
              spdlog::memory_buf_t& dest) override {
    const std::string_view caps = level_caps(msg.level);
    dest.append(caps.data(), caps.data() + caps.size());
  }
  // Giving a formatter to several sinks clones it, custom flags included.
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<LevelFlag>();
  }
};

std::unique_ptr<spdlog::formatter> line_format() {
  auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc,
                                                               std::string("\n"));
  // The flag must be added before set_pattern, which compiles the pattern with the flags known by
  // then. %^ and %$ limit the colour to the level, and the literal Z holds because the formatter
  // uses UTC.
  formatter->add_flag<LevelFlag>('*').set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %^%*%$ %v");
  return formatter;
}

using StdoutSink = spdlog::sinks::ansicolor_sink<spdlog::details::console_mutex>;

std::shared_ptr<spdlog::sinks::sink> out_sink(std::FILE* out, spdlog::color_mode mode) {
  return std::make_shared<StdoutSink>(out, mode);
}

// The file sink, or none when the directory or the file cannot be had. The
// log names the paired server, so its folder and file are this user's alone.
std::shared_ptr<spdlog::sinks::sink> file_sink(const fs::path& dir) {
  if (!create_private_dir(dir)) return nullptr;
  return LogFileSink::open(dir, log_rotate_bytes);
}

}  // namespace

LogOutputs setup_logging(const std::optional<fs::path>& log_dir, const LogEnv& env,
                         std::FILE* out) {
  std::optional<LogFilter> filter;
  // A filter that cannot be parsed counts as none, so the info filter applies below.
  if (env.filter) filter = LogFilter::parse(*env.filter);

  std::vector<spdlog::sink_ptr> sinks;
  // A missing log file is no failure: logging goes on with stdout alone, and the return value
  // tells the caller.
  std::shared_ptr<spdlog::sinks::sink> file = log_dir ? file_sink(*log_dir) : nullptr;
  LogOutputs outputs = LogOutputs::StdoutOnly;
  if (file) {
    // Colour is used only when stdout is the sole output.
    sinks = {out_sink(out, spdlog::color_mode::never), file};
    outputs = LogOutputs::StdoutAndFile;
  } else {
    // An empty NO_COLOR counts as unset.
    const bool no_color = env.no_color && !env.no_color->empty();
    sinks = {out_sink(out, no_color ? spdlog::color_mode::never : spdlog::color_mode::always)};
  }
  auto logger = std::make_shared<spdlog::logger>("talvor", sinks.begin(), sinks.end());
  logger->set_formatter(line_format());
  // Lets everything through, since log::event has already applied the filter for the target.
  logger->set_level(spdlog::level::trace);
  logger->flush_on(spdlog::level::trace);  // each event reaches the file whole and at once
  // An event that loaded the previous state keeps its logger alive through the shared pointer
  // until it is done.
  installed().store(std::make_shared<const Installed>(
      Installed{filter.value_or(LogFilter::info()), std::move(logger)}));
  return outputs;
}

// Appends a field's value with control characters escaped, so a line break in it does not split
// the log line. The backslash is doubled, which keeps a literal \n in the value distinct from an
// escaped line break. Byte 0x1B comes out as \x1b.
void append_escaped(std::string& line, std::string_view value) {
  static constexpr char hex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    switch (c) {
      case '\n':
        line += "\\n";
        // Continues the for loop, not the switch, and so skips the plain append at the end.
        continue;
      case '\r':
        line += "\\r";
        continue;
      case '\t':
        line += "\\t";
        continue;
      case '\\':
        line += "\\\\";
        continue;
      default:
        break;
    }
    // C1 controls arrive as UTF-8 (0xC2 0x80..0x9F); a terminal may act on them too.
    const bool c1 = c == 0xC2 && i + 1 < value.size() &&
                    static_cast<unsigned char>(value[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(value[i + 1]) <= 0x9F;
    if (c < 0x20 || c == 0x7F || c1) {
      // A C1 control takes two bytes, so i moves past the second one, which equals the code point:
      // 0xC2 0x9B comes out as \x9b.
      const unsigned char code = c1 ? static_cast<unsigned char>(value[++i]) : c;
      line += "\\x";
      line += hex[code >> 4];
      line += hex[code & 0xF];
      continue;
    }
    line += value[i];
  }
}

namespace log {

bool enabled(LogLevel level, std::string_view target) {
  const auto state = installed().load();
  if (!state || level == LogLevel::Off) return false;
  // The comparison needs LogLevel's enumerators to rise in severity.
  return level >= state->filter.level_for(target);
}

void event(LogLevel level, std::string_view target, std::string_view message,
           std::initializer_list<Field> fields) {
  const auto state = installed().load();
  // Repeats the test of enabled on the state loaded here, so the check and the write use the same
  // setup.
  if (!state || level == LogLevel::Off || level < state->filter.level_for(target)) return;
  std::string line;
  line.reserve(target.size() + message.size() + 32);
  line += target;
  line += ": ";
  line += message;
  for (const Field& field : fields) {
    line += ' ';
    line += field.name;
    line += '=';
    append_escaped(line, field.value);
  }
  // Passed as a string view, the line is taken as it is; braces in it are not read as format
  // fields.
  state->logger->log(spdlog_level(level), std::string_view(line));
}

}  // namespace log

}  // namespace talvor::backend
