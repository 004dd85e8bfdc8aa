#pragma once
// Answers a request of the application's URI scheme with an embedded asset.

#include <string_view>

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace talvor::platform {

// Serves the asset at the request's path (the page for unknown paths) with its
// content type and, when `content_policy` is not empty, that policy.
void serve_asset(WebKitURISchemeRequest* request, std::string_view content_policy);

}  // namespace talvor::platform
