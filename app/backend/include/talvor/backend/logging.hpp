#pragma once
// Structured logging: events with a level, a target (the module path of the
// code that logs), a message and named fields, one line each:
//   2026-01-02T03:04:05.123456Z  INFO talvor::backend::setup: message key=value
// Every event goes to standard output and to talvor.log in the log directory;
// without a usable log file, to standard output alone.

#include <concepts>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvor::backend {

enum class LogLevel : std::uint8_t { Trace, Debug, Info, Warn, Error, Off };

// Which events pass: a comma-separated list of directives, each a level
// ("debug") or a target with a level ("talvor::client=trace"). A target
// directive covers the target and the modules below it; the longest match
// decides, and targets no directive names take the plain level (info by default).
class LogFilter {
 public:
  static LogFilter info();
  // None when the text is not a well-formed filter.
  static std::optional<LogFilter> parse(std::string_view text);

  LogLevel level_for(std::string_view target) const;

 private:
  struct Directive {
    std::string target;
    LogLevel level;
  };
  LogLevel default_level_ = LogLevel::Info;
  std::vector<Directive> directives_;
};

// What the process's environment says about logging.
struct LogEnv {
  std::optional<std::string> filter;    // SPDLOG_LEVEL
  std::optional<std::string> no_color;  // NO_COLOR

  static LogEnv from_process();
};

// The file is moved aside, at start-up or while running, once it is larger than this.
inline constexpr std::uintmax_t log_rotate_bytes = 4'194'304;

// Where events go after set-up.
enum class LogOutputs : std::uint8_t { StdoutAndFile, StdoutOnly };

// Installs the process-wide logger. With a log directory: creates it, moves an
// oversized talvor.log to talvor.log.1 (now and whenever it grows past the
// size again), appends to talvor.log, and writes each event to `out` and then
// to the file, both without colour; the file takes a line repeated back to
// back once, and then a line with the count before the next other line. When any of that
// fails, `out` alone, coloured unless NO_COLOR is set to a non-empty value.
LogOutputs setup_logging(const std::optional<std::filesystem::path>& log_dir, const LogEnv& env,
                         std::FILE* out = stdout);

// Appends a field's value to a log line so that it cannot end the line or
// start another: line breaks, tabs and other control characters become
// escapes (\n, \r, \t, \x1b), and a backslash is doubled so an escape in
// the line always means one of these.
void append_escaped(std::string& line, std::string_view value);

namespace log {

struct Field {
  std::string_view name;
  std::string value;

  Field(std::string_view n, std::string_view v) : name(n), value(v) {}
  Field(std::string_view n, const char* v) : name(n), value(v) {}
  Field(std::string_view n, const std::string& v) : name(n), value(v) {}
  template <std::integral I>
  Field(std::string_view n, I v) : name(n), value(std::to_string(v)) {}
};

bool enabled(LogLevel level, std::string_view target);
void event(LogLevel level, std::string_view target, std::string_view message,
           std::initializer_list<Field> fields = {});

inline void trace(std::string_view target, std::string_view message,
                  std::initializer_list<Field> fields = {}) {
  event(LogLevel::Trace, target, message, fields);
}
inline void debug(std::string_view target, std::string_view message,
                  std::initializer_list<Field> fields = {}) {
  event(LogLevel::Debug, target, message, fields);
}
inline void info(std::string_view target, std::string_view message,
                 std::initializer_list<Field> fields = {}) {
  event(LogLevel::Info, target, message, fields);
}
inline void warn(std::string_view target, std::string_view message,
                 std::initializer_list<Field> fields = {}) {
  event(LogLevel::Warn, target, message, fields);
}
inline void error(std::string_view target, std::string_view message,
                  std::initializer_list<Field> fields = {}) {
  event(LogLevel::Error, target, message, fields);
}

}  // namespace log

}  // namespace talvor::backend
