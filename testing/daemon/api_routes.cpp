#include "api_routes.hpp"

#include <charconv>

namespace talvor::standin {

Reply error_reply(unsigned status, const proto::ErrorBody& body) {
  return Reply{status, json::to_text(body)};
}

Reply refuse(unsigned status, proto::ErrorCode code, std::string message) {
  return error_reply(status, proto::ErrorBody::from(proto::Refusal(code, std::move(message))));
}

proto::ErrorBody unauthorized_body() {
  return proto::ErrorBody::from(
      proto::Refusal(proto::ErrorCode::Unauthorized, "неверный токен доступа"));
}

std::int64_t number_param(const Call& call, const std::string& key, std::int64_t fallback) {
  const std::string* text = call.param(key);
  if (text == nullptr) return fallback;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  return (ec == std::errc() && end == text->data() + text->size()) ? value : fallback;
}

std::int64_t connection_of(const Call& call) {
  return number_param(call, "connection", 0);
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
