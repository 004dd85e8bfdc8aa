/*
 * Answers one request of the page's own scheme from the embedded assets. The path goes to
 * load_asset, whose body is wrapped as bytes, then a stream, then a response with its own headers.
 * The request is finished exactly once, with either an error or that response.
 */
#include "talvor/platform/asset_scheme.hpp"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <string>

#include "talvor/platform/assets.hpp"

namespace talvor::platform {

void serve_asset(WebKitURISchemeRequest* request, std::string_view content_policy) {
  auto asset = load_asset(webkit_uri_scheme_request_get_path(request));
  // An unknown path does not end here, since load_asset falls back to the index page; this is for
  // a missing index or a body that fails to decompress.
  if (!asset) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset unreadable");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // Moved to the heap because the bytes point into it without copying; the lambda deletes it when
  // their last reference goes, which may be after this function returns.
  auto* body = new std::string(std::move(asset->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  // The headers replace the response's own, content type included.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset->mime.c_str());
  if (!content_policy.empty()) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                std::string(content_policy).c_str());
  }
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace talvor::platform
