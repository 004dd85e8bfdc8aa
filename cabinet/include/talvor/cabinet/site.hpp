#pragma once
// Where the account site is, and how building a client for it can fail.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "talvor/cabinet/https_client.hpp"

namespace talvor::cabinet {

// The maker's own site, used unless the setting names another.
inline constexpr std::string_view default_site_origin = "https://ostel.com";

// The setting: TALVOR_CABINET_ORIGIN when set and not empty, else the default.
std::string site_origin();

// Building an HTTPS client failed: the context, then the cause.
struct ClientBuildError {
  std::string context;
  std::string cause;
  std::string display() const { return context + ": " + cause; }
};

// The HTTPS client for the site at `origin`, which must be "https://host[:port]".
std::expected<std::shared_ptr<HttpsClient>, ClientBuildError> site_client(std::string_view origin,
                                                                          HttpsSettings settings);

}  // namespace talvor::cabinet
