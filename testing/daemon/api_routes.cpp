/*
 * Holds the checks and refusals that route handlers share, and registers the groups of routes.
 * Query checks run ahead of the handlers, which then check the body and look up the connection.
 * The checks that return an optional reply use an empty one to mean "go on", so a caller returns
 * whatever reply it gets.
 */
#include "api_routes.hpp"

#include <algorithm>
#include <charconv>

namespace talvor::standin {

Reply error_reply(unsigned status, const proto::ErrorBody& body) {
  return Reply{status, json::to_text(body)};
}

Reply refuse(unsigned status, proto::Refusal refusal) {
  return error_reply(status, proto::ErrorBody::from(std::move(refusal)));
}

// Chooses the shape of the error body by code: Refused goes through Refusal::detail, other codes
// carry the message directly. Both end in the overload above.
Reply refuse(unsigned status, proto::ErrorCode code, std::string message) {
  if (code == proto::ErrorCode::Refused) {
    return refuse(status, proto::Refusal::detail(code, std::move(message)));
  }
  return refuse(status, proto::Refusal(code, std::move(message)));
}

proto::ErrorBody unauthorized_body() {
  return proto::ErrorBody::from(
      proto::Refusal(proto::ErrorCode::Unauthorized, "неверный токен доступа"));
}

Reply symbol_not_listed(const std::string& symbol) {
  if (symbol.empty()) return refuse(400, proto::ErrorCode::SymbolRequired, "символ не указан");
  return refuse(400, proto::Refusal(proto::ErrorCode::SymbolNotListed, "биржа не торгует " + symbol)
                         .with("symbol", symbol));
}

// Keys outside the list and "limit" pass unchecked, and the first bad value found ends the check.
// An empty value such as "before=" is no number and is refused too.
std::optional<Reply> malformed_query(const Call& call) {
  static constexpr std::string_view signed_keys[] = {
      "connection", "before", "from_ms", "to_ms", "since_ms", "before_ts", "before_id", "end_ms"};
  for (const auto& [key, value] : call.query) {
    const bool is_signed = std::ranges::find(signed_keys, key) != std::end(signed_keys);
    // The rows pages read their query themselves, with refusals of their own.
    if (!is_signed && (key != "limit" || call.path.ends_with("rows"))) continue;
    if (key == "connection" && value == "all" && call.path == "/v1/coins") continue;
    const auto number = parse_id(value);
    // The listed keys may be negative but a limit may not: "before_id=-1" passes, "limit=-1" is
    // refused.
    if (number && (is_signed || *number >= 0)) continue;
    return Reply{400,
                 "Failed to deserialize query string: " + key + ": invalid digit found in string",
                 "text/plain"};
  }
  return std::nullopt;
}

std::optional<Reply> not_json(const Call& call) {
  const auto type = call.request.headers.find("content-type");
  const std::string_view media =
      type == call.request.headers.end() ? "" : std::string_view(type->second);
  // Parameters after ";" are ignored, so "application/json; charset=utf-8" passes. The comparison
  // is exact in case and spacing, and a missing header counts as empty text and is refused.
  if (media.substr(0, media.find(';')) == "application/json") return std::nullopt;
  return Reply{415, "Expected request with `Content-Type: application/json`", "text/plain"};
}

// Refuses in order: wrong content type 415, text that does not parse 400, valid JSON other than
// null 422.
std::optional<Reply> not_null_body(const Call& call) {
  if (auto refused = not_json(call)) return refused;
  const auto value = json::parse_text(call.request.body);
  if (!value) return refuse(400, proto::ErrorCode::Refused, value.error().message);
  if (!value->is_null()) {
    return Reply{422, "Failed to deserialize the JSON body into the target type: expected null",
                 "text/plain"};
  }
  return std::nullopt;
}

std::optional<std::int64_t> parse_id(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end is compared as well: "12x"
  // gives none, as do "+5", an empty text and a number beyond 64 bits. "-5" is accepted.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::int64_t number_param(const Call& call, const std::string& key, std::int64_t fallback) {
  const std::string* text = call.param(key);
  if (text == nullptr) return fallback;
  return parse_id(*text).value_or(fallback);
}

// The word "all" is no number and reads as 0 here, so a route that takes it must look at the raw
// parameter first.
std::int64_t connection_of(const Call& call) {
  return number_param(call, "connection", 0);
}

Reply connection_not_found() {
  return refuse(404, proto::ErrorCode::ConnectionNotFound, "подключение не найдено");
}

std::expected<std::int64_t, Reply> known_connection(const DaemonState& state, const Call& call) {
  const std::int64_t id = connection_of(call);
  if (state.find_connection(id) == nullptr) return std::unexpected(connection_not_found());
  return id;
}

// Handlers made by on_connection keep a reference to the state, so it must outlive the router.
void add_api_routes(Router& router, DaemonState& state) {
  router.check_first(malformed_query);
  add_server_routes(router, state);
  add_market_routes(router, state);
  add_exchange_routes(router, state);
  add_coin_routes(router, state);
  add_lab_routes(router, state);
  add_lab_job_routes(router, state);
}

}  // namespace talvor::standin
