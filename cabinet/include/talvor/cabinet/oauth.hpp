#pragma once
// Signing this device in to the account site: the OAuth 2.0 device
// authorization grant (RFC 8628), the refresh-token grant and revocation.
// The client keeps no state between calls; the interface keeps the device
// code and the pace of polling.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "talvor/cabinet/https_client.hpp"
#include "talvor/cabinet/secret.hpp"
#include "talvor/cabinet/site.hpp"
#include "talvor/json/codec.hpp"

namespace talvor::cabinet {

inline std::string default_token_type() { return "Bearer"; }

struct TokenPair {
  Secret access_token;
  Secret refresh_token;
  std::string token_type = default_token_type();
  std::uint64_t expires_in = 0;
  std::optional<std::string> scope;
};

struct DeviceCodeResponse {
  // Exchanged for tokens by polling until it expires, so it is kept out of
  // logs and error texts like a token; only the user code is for showing.
  Secret device_code;
  std::string user_code;
  std::string verification_uri;
  std::string verification_uri_complete;
  std::uint64_t interval = 0;
  std::uint64_t expires_in = 0;
};

struct OAuthErrorBody {
  std::string error;
  std::optional<std::string> error_description;
};

struct DeviceSummary {
  std::uint64_t id = 0;
  std::string name;
  std::optional<std::string> last_seen_at;
};

struct DeviceLimitErrorBody {
  std::string error;
  std::uint32_t limit = 0;
  std::vector<DeviceSummary> active_devices;
};

struct OAuthError {
  struct Transport {
    TransportError error;
  };
  struct Server {
    std::string error;
    std::optional<std::string> description;
  };
  struct DeviceLimit {
    DeviceLimitErrorBody body;
  };
  struct Bad {
    std::string text;
  };
  std::variant<Transport, Server, DeviceLimit, Bad> kind;

  std::string display() const;
  // The variant's name and, for Server, its fields by name.
  std::string debug() const;
  const TransportError* source() const;
};

template <class T>
using OAuthResult = std::expected<T, OAuthError>;

// One poll of the token endpoint that is not a failure.
struct PollOutcome {
  struct Pending {};
  struct SlowDown {};
  struct Approved {
    TokenPair tokens;
  };
  struct Denied {};
  struct Expired {};
  struct DeviceLimit {
    DeviceLimitErrorBody body;
  };
  struct InvalidGrant {};
  struct Other {
    std::string error;
  };
  std::variant<Pending, SlowDown, Approved, Denied, Expired, DeviceLimit, InvalidGrant, Other> kind;
};

struct DeviceIdentity {
  std::string device_name;
  std::string device_platform;
};

// The name the site shows for this device: the host name without its trailing
// ".local" parts; the platform: the system's name and the processor.
DeviceIdentity local_device_identity();
// The naming rule alone, for a given host name as bytes.
std::string device_name_from_host(std::string_view host_name);

class OAuthClient {
 public:
  static constexpr std::string_view client_id = "ostel-talvor";

  // For the configured site (site_origin()), 15 s per request, the system's trust store.
  static std::expected<OAuthClient, ClientBuildError> production();
  static std::expected<OAuthClient, ClientBuildError> build(std::string_view origin,
                                                            HttpsSettings settings);

  const std::string& base() const { return base_; }

  boost::asio::awaitable<OAuthResult<DeviceCodeResponse>> start_device_flow(
      std::string device_name, std::string device_platform) const;
  boost::asio::awaitable<OAuthResult<PollOutcome>> poll(Secret device_code) const;
  boost::asio::awaitable<OAuthResult<TokenPair>> refresh(Secret refresh_token) const;
  boost::asio::awaitable<OAuthResult<void>> revoke(Secret token) const;

 private:
  OAuthClient(std::string base, std::shared_ptr<HttpsClient> client);

  using Form = std::vector<std::pair<std::string, std::string>>;
  boost::asio::awaitable<std::expected<HttpResponse, TransportError>> post(std::string path,
                                                                           Form form) const;

  std::string base_;
  std::shared_ptr<HttpsClient> client_;
};

// The error of a reply whose status is not a success.
OAuthError map_error_response(const HttpResponse& response);

}  // namespace talvor::cabinet

namespace talvor::json {

template <>
struct Record<cabinet::TokenPair> {
  using T = cabinet::TokenPair;
  static constexpr std::string_view name = "TokenPair";
  static constexpr auto fields = std::tuple{
      required("access_token", &T::access_token), required("refresh_token", &T::refresh_token),
      defaulted("token_type", &T::token_type), required("expires_in", &T::expires_in),
      defaulted("scope", &T::scope)};
};

template <>
struct Record<cabinet::DeviceCodeResponse> {
  using T = cabinet::DeviceCodeResponse;
  static constexpr std::string_view name = "DeviceCodeResponse";
  static constexpr auto fields =
      std::tuple{required("device_code", &T::device_code),
                 required("user_code", &T::user_code),
                 required("verification_uri", &T::verification_uri),
                 required("verification_uri_complete", &T::verification_uri_complete),
                 required("interval", &T::interval),
                 required("expires_in", &T::expires_in)};
};

template <>
struct Record<cabinet::OAuthErrorBody> {
  using T = cabinet::OAuthErrorBody;
  static constexpr std::string_view name = "OAuthErrorBody";
  static constexpr auto fields = std::tuple{required("error", &T::error),
                                            defaulted("error_description", &T::error_description)};
};

template <>
struct Record<cabinet::DeviceSummary> {
  using T = cabinet::DeviceSummary;
  static constexpr std::string_view name = "DeviceSummary";
  static constexpr auto fields = std::tuple{required("id", &T::id), required("name", &T::name),
                                            defaulted("last_seen_at", &T::last_seen_at)};
};

template <>
struct Record<cabinet::DeviceLimitErrorBody> {
  using T = cabinet::DeviceLimitErrorBody;
  static constexpr std::string_view name = "DeviceLimitErrorBody";
  static constexpr auto fields =
      std::tuple{required("error", &T::error), required("limit", &T::limit),
                 required("active_devices", &T::active_devices)};
};

}  // namespace talvor::json
