#pragma once
// The application context: the window, the page's origin and its content
// security policy.

#include <string>
#include <string_view>

namespace talvor::platform {

struct WindowConfig {
  std::string_view label = "main";
  std::string_view page = "index.html";
  int width = 1280;
  int height = 820;
  int min_width = 720;
  int min_height = 560;
};

// The embedded assets are served under this scheme and host.
inline constexpr std::string_view asset_scheme = "talvor";
inline constexpr std::string_view app_origin = "talvor://localhost";

// The page's policy: scripts only from the application's own origin, no
// inline script, connections only to the bridge and the account site.
std::string content_security_policy(std::string_view account_site_origin);

}  // namespace talvor::platform
