/*
 * Prints key-carrying requests as one line of the form `Type { field: value, ... }`. Key fields
 * are streamed bare, so what shows for them is whatever the operator<< of their own type prints;
 * the text fields beside them get quotes here, with nothing inside them escaped.
 */
#include "talvor/proto/exchange_keys.hpp"

namespace talvor::proto {

std::ostream& operator<<(std::ostream& os, const ExchangeKeysPush& keys) {
  return os << "ExchangeKeysPush { api_key: " << keys.api_key << ", api_secret: " << keys.api_secret
            << ", private_key: " << keys.private_key << ", account_address: \""
            << keys.account_address << "\", mode: \"" << keys.mode
            << "\", exchange: " << json::name_of(keys.exchange) << " }";
}

std::ostream& operator<<(std::ostream& os, const ConnectionAddRequest& request) {
  os << "ConnectionAddRequest { keys: " << request.keys << ", label: ";
  // An absent label prints as bare none and a label reading none prints in quotes, so the two can
  // be told apart.
  if (request.label) return os << '"' << *request.label << "\" }";
  return os << "none }";
}

std::ostream& operator<<(std::ostream& os, const BybitKeyPush& push) {
  return os << "BybitKeyPush { api_key: " << push.api_key << ", api_secret: " << push.api_secret
            << " }";
}

std::ostream& operator<<(std::ostream& os, const AgentKeyPush& push) {
  return os << "AgentKeyPush { private_key: " << push.private_key << " }";
}

}  // namespace talvor::proto
