/*
 * Makes a command error from the catalogue's message for a code, with the fill replacing the first
 * "{}", if there is one.
 */
#include "talvor/backend/catalogue.hpp"

namespace talvor::backend {

CommandError catalogue_refusal(proto::ErrorCode code, std::string_view fill) {
  std::string message(proto::message_of(code));
  if (const std::size_t at = message.find("{}"); at != std::string::npos) {
    message.replace(at, 2, fill);
  }
  return CommandError::make(code, std::move(message));
}

}  // namespace talvor::backend
