#include "api_routes.hpp"

#include <charconv>

namespace talvor::standin {

Reply error_reply(unsigned status, const proto::ErrorBody& body) {
  return Reply{status, json::to_text(body)};
}

Reply refuse(unsigned status, proto::Refusal refusal) {
  return error_reply(status, proto::ErrorBody::from(std::move(refusal)));
}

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

std::optional<std::int64_t> parse_id(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::int64_t number_param(const Call& call, const std::string& key, std::int64_t fallback) {
  const std::string* text = call.param(key);
  if (text == nullptr) return fallback;
  return parse_id(*text).value_or(fallback);
}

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

void add_api_routes(Router& router, DaemonState& state) {
  add_server_routes(router, state);
  add_market_routes(router, state);
  add_exchange_routes(router, state);
  add_coin_routes(router, state);
  add_lab_routes(router, state);
  add_lab_job_routes(router, state);
}

}  // namespace talvor::standin
