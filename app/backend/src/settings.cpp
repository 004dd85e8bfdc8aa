/*
 * Turns settings into pretty JSON text and back; a text that does not parse as settings gives
 * default ones, not an error.
 */
#include "talvor/backend/settings.hpp"

#include "talvor/json/pretty.hpp"

namespace talvor::backend {

std::string settings_text(const Settings& settings) {
  return json::to_pretty_text(settings);
}

Settings read_settings(std::string_view text) {
  auto settings = json::from_text<Settings>(text);
  return settings ? std::move(*settings) : Settings{};
}

}  // namespace talvor::backend
