/*
 * Judges what a server command left behind: it picks the first line worth showing, turns a
 * non-zero exit status into an error that carries this line, and compares host-key fingerprints.
 */
#include "lines.hpp"
#include "talvor/installer/ssh.hpp"
#include "talvor/json/utf8.hpp"

namespace talvor::installer::ssh {

std::optional<std::string> first_meaningful_line(std::string_view text) {
  for (std::string_view line : lines_of(text)) {
    const std::string_view trimmed = json::trim_unicode_space(line);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return std::nullopt;
}

Result<std::string> CommandOutput::require(std::string_view what) const {
  if (exit_status == 0) return stdout_text;
  std::optional<std::string> line = first_meaningful_line(stderr_text);
  // Standard output is tried only when standard error has no line with text; if both are blank, a
  // fixed phrase takes the line's place.
  if (!line) line = first_meaningful_line(stdout_text);
  return std::unexpected(Error::message(
      std::string(what) + ": команда на сервере завершилась с кодом " +
      std::to_string(exit_status) + " — " + line.value_or("сервер не вернул подробностей")));
}

std::expected<void, HostKeyChanged> check_host_key(const std::optional<std::string>& expected,
                                                   const std::string& presented) {
  if (!expected || *expected == presented) return {};
  return std::unexpected(HostKeyChanged{*expected, presented});
}

}  // namespace talvor::installer::ssh
