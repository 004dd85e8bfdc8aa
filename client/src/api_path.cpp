/*
 * Builds request paths from escaped pieces: fill_path puts one value into a path pattern, and
 * Query appends key=value pairs, with text values escaped on the way in.
 */
#include "talvor/client/api_path.hpp"

#include "talvor/client/url.hpp"

namespace talvor::client {

std::expected<std::string, ClientError> fill_path(std::string_view pattern,
                                                  std::string_view argument,
                                                  std::string_view value) {
  auto segment = path_segment(value);
  if (!segment) {
    return std::unexpected(ClientError::InvalidArgument{std::string(argument), segment.error()});
  }
  std::string out(pattern);
  // The pattern must contain "{}": without it find gives npos and replace throws
  // std::out_of_range. Only the first "{}" is filled.
  out.replace(out.find("{}"), 2, *segment);
  return out;
}

Query& Query::raw(std::string_view key, std::string_view encoded) {
  // The first pair is joined with "?" and later ones with "&", so the starting path must not hold
  // a query already. Keys are written unescaped.
  text_ += has_query_ ? '&' : '?';
  has_query_ = true;
  text_ += key;
  text_ += '=';
  text_ += encoded;
  return *this;
}

Query& Query::add(std::string_view key, std::string_view value) {
  return raw(key, query_value(value));
}
Query& Query::add(std::string_view key, std::int64_t value) {
  return raw(key, std::to_string(value));
}
Query& Query::add(std::string_view key, std::uint64_t value) {
  return raw(key, std::to_string(value));
}
Query& Query::add(std::string_view key, bool value) {
  return raw(key, value ? "true" : "false");
}

void any_404_is_feature_missing(ClientError& error) {
  if (const auto* api = error.as<ClientError::Api>(); api != nullptr && api->status == 404) {
    // Keeps the message but drops the reply's own code and parameters. The new value is complete
    // before the assignment replaces the error that api points into.
    error = ClientError::Api{proto::ErrorBody::plain(api->body.message), 404};
  }
}

}  // namespace talvor::client
