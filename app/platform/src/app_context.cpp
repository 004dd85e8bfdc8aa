/*
 * Builds the policy string that limits where the page may load from; script-src, unlike style-src,
 * lacks 'unsafe-inline', so inline scripts are refused, and the caller's origin is added to
 * connect-src alone.
 */
#include "talvor/platform/app_context.hpp"

namespace talvor::platform {

std::string content_security_policy(std::string_view account_site_origin) {
  const std::string origin(app_origin);
  std::string policy;
  policy += "default-src 'self'; ";
  policy += "img-src 'self' data: asset: " + origin + "; ";
  policy += "font-src 'self' data:; ";
  policy += "style-src 'self' 'unsafe-inline'; ";
  policy += "script-src 'self'; ";
  policy += "connect-src 'self' ipc: " + origin + " " + std::string(account_site_origin);
  return policy;
}

}  // namespace talvor::platform
