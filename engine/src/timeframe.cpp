/*
 * Looks a timeframe up by its enum name; the result is optional.
 */
#include "talvor/engine/timeframe.hpp"

namespace talvor::engine {

std::optional<Timeframe> parse_timeframe(std::string_view text) {
  return json::enum_from_name<Timeframe>(text);
}

}  // namespace talvor::engine
