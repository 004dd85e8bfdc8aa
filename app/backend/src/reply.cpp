/*
 * Writes the reason of a rejection as JSON, whether it holds a plain text or a CommandError.
 */
#include "talvor/backend/reply.hpp"

namespace talvor::backend {

std::string Rejection::to_json() const {
  if (const auto* text = std::get_if<std::string>(&reason)) return json::to_text(*text);
  return json::to_text(std::get<CommandError>(reason));
}

}  // namespace talvor::backend
