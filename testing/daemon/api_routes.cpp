#include "api_routes.hpp"

#include "talvor/json/codec.hpp"

namespace talvor::standin {

Reply error_reply(unsigned status, const proto::ErrorBody& body) {
  return Reply{status, json::to_text(body)};
}

proto::ErrorBody unauthorized_body() {
  return proto::ErrorBody::from(
      proto::Refusal(proto::ErrorCode::Unauthorized, "неверный токен доступа"));
}

void add_api_routes(Router& router, DaemonState& state) {
  (void)router;
  (void)state;
}

}  // namespace talvor::standin
