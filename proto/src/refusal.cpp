/*
 * Builds refusals from a code, a message and named parameters, prints them, and copies them into
 * error bodies. The `detail` maker goes through `with`, and both ErrorBody makers take the code's
 * text from as_str.
 */
#include "talvor/proto/refusal.hpp"

#include <utility>

namespace talvor::proto {

Refusal Refusal::detail(ErrorCode code, std::string text) {
  // The text is needed twice, so this copy is moved in as the message and `text` still holds the
  // `detail` parameter.
  std::string message = text;
  return Refusal(code, std::move(message)).with("detail", text);
}

Refusal Refusal::with(std::string key, std::string_view value) && {
  // A second value under the same key replaces the first.
  params_.insert_or_assign(std::move(key), json::Value(std::string(value)));
  return std::move(*this);
}

std::ostream& operator<<(std::ostream& os, const Refusal& refusal) {
  std::string params;
  json::Writer w(params);
  json::Codec<RefusalParams>::write(w, refusal.params());
  std::string message;
  json::Writer(message).string(refusal.message());
  return os << "Refusal { code: " << refusal.code() << ", params: " << params
            << ", message: " << message << " }";
}

ErrorBody ErrorBody::from(Refusal refusal) {
  return ErrorBody{std::string(as_str(refusal.code())), refusal.params(), refusal.message()};
}

ErrorBody ErrorBody::plain(std::string message) {
  ErrorBody body{std::string(as_str(ErrorCode::Refused)), {}, std::move(message)};
  // Copies from `body.message`, because `message` was moved from in the line above.
  body.params.emplace("detail", json::Value(body.message));
  return body;
}

}  // namespace talvor::proto
