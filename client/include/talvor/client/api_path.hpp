#pragma once
// Building the path and query of an API request from outside values: texts
// are percent-encoded as a segment or a query value, numbers written in
// decimal and booleans as "true" or "false"; the first query key follows "?",
// every further one "&".

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "talvor/client/client_error.hpp"
#include "talvor/client/daemon_client.hpp"

namespace talvor::client {

// The pattern with its one "{}" replaced by the value as a path segment; a
// value that would make a dot-segment or an empty segment fails, before any
// request is made, as an InvalidArgument naming `argument`.
std::expected<std::string, ClientError> fill_path(std::string_view pattern,
                                                  std::string_view argument,
                                                  std::string_view value);

class Query {
 public:
  explicit Query(std::string path) : text_(std::move(path)) {}

  Query& add(std::string_view key, std::string_view value);
  Query& add(std::string_view key, const char* value) { return add(key, std::string_view(value)); }
  Query& add(std::string_view key, const std::string& value) {
    return add(key, std::string_view(value));
  }
  Query& add(std::string_view key, std::int64_t value);
  Query& add(std::string_view key, std::uint64_t value);
  Query& add(std::string_view key, std::uint32_t value) {
    return add(key, static_cast<std::uint64_t>(value));
  }
  Query& add(std::string_view key, bool value);

  template <class T>
  Query& add_if(std::string_view key, const std::optional<T>& value) {
    if (value) add(key, *value);
    return *this;
  }

  const std::string& text() const& { return text_; }
  std::string text() && { return std::move(text_); }

 private:
  Query& raw(std::string_view key, std::string_view encoded);
  std::string text_;
  bool has_query_ = false;
};

// A reply failure for any 404, whatever its body: the server is of an older
// build that lacks the request (to_body gives daemon_feature_missing).
void any_404_is_feature_missing(ClientError& error);

// A POST of a row where any 404 means the server's build lacks the request.
template <class R, class Body>
Reply<R> post_new_feature(DaemonClient client, std::string path, Body body) {
  auto reply = co_await client.post<R>(std::move(path), body);
  if (!reply) any_404_is_feature_missing(reply.error());
  co_return reply;
}

}  // namespace talvor::client
