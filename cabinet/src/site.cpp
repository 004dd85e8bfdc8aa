/*
 * Picks the site's origin from the environment or the built-in default, and builds an HTTPS client
 * for a given origin. A refused address and a failed client build share one context text, each
 * with its own cause.
 */
#include "talvor/cabinet/site.hpp"

#include <cstdlib>

namespace talvor::cabinet {

std::string site_origin() {
  const char* configured = std::getenv("TALVOR_CABINET_ORIGIN");
  // A variable set to nothing counts as unset.
  if (configured != nullptr && *configured != '\0') return configured;
  return std::string(default_site_origin);
}

std::expected<std::shared_ptr<HttpsClient>, ClientBuildError> site_client(std::string_view origin,
                                                                          HttpsSettings settings) {
  constexpr std::string_view context = "не удалось построить HTTPS-клиент сайта OSTEL";
  auto parsed = parse_origin(origin);
  if (!parsed) return std::unexpected(ClientBuildError{std::string(context), parsed.error()});
  auto client = HttpsClient::build(*parsed, std::move(settings));
  if (!client) return std::unexpected(ClientBuildError{std::string(context), client.error()});
  return std::move(*client);
}

}  // namespace talvor::cabinet
