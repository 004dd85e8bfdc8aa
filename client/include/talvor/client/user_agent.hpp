#pragma once

#include <string_view>

namespace talvor::client {

// Sent on every request to the server.
inline constexpr std::string_view kUserAgent = "OSTEL-Talvor/1.6.1";

}  // namespace talvor::client
