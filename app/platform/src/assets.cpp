/*
 * Looks up files compiled into the program by exact path and unpacks them on each call, with no
 * cache. Pages and icons sit in separate tables but share the same search and the same Brotli
 * decoder. An empty result means that nothing matched or the packed data could not be decoded.
 */
#include "talvor/platform/assets.hpp"

#include <brotli/decode.h>

namespace talvor::platform {

namespace {

const EmbeddedAsset* find_in(std::span<const EmbeddedAsset> table, std::string_view path) {
  for (const EmbeddedAsset& asset : table) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

const EmbeddedAsset* find_asset(std::string_view path) {
  return find_in({embedded_assets, embedded_asset_count}, path);
}

std::optional<std::string> decompress(std::span<const unsigned char> packed) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::string out;
  std::size_t available_in = packed.size();
  const std::uint8_t* next_in = packed.data();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  // Each round decodes into a fresh chunk and appends just the part filled: with 65000 of 65536
  // bytes left free, 536 are appended. Truncated data ends the loop by asking for more input,
  // which the check below treats as failure.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t chunk[65536];
    std::size_t available_out = sizeof chunk;
    std::uint8_t* next_out = chunk;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

}  // namespace

std::string_view mime_type(std::string_view path) {
  if (path.ends_with(".html")) return "text/html";
  if (path.ends_with(".js")) return "text/javascript";
  if (path.ends_with(".css")) return "text/css";
  if (path.ends_with(".svg")) return "image/svg+xml";
  if (path.ends_with(".png")) return "image/png";
  if (path.ends_with(".woff2")) return "font/woff2";
  return "application/octet-stream";
}

std::optional<std::string> load_icon(std::string_view name) {
  const EmbeddedAsset* icon = find_in({embedded_icons, embedded_icons_count}, name);
  if (icon == nullptr) return std::nullopt;
  return decompress(icon->brotli);
}

std::optional<Asset> load_asset(std::string_view path) {
  const EmbeddedAsset* asset = find_asset(path);
  // A path with no asset, such as "/settings", gets the index page. An asset that exists but
  // cannot be unpacked does not fall back.
  if (asset == nullptr) asset = find_asset("/index.html");
  if (asset == nullptr) return std::nullopt;
  auto body = decompress(asset->brotli);
  if (!body) return std::nullopt;
  // Path and type come from the asset found, not the request, so "/settings" is answered as
  // "/index.html" with text/html.
  return Asset{std::string(asset->path), std::string(mime_type(asset->path)), std::move(*body)};
}

}  // namespace talvor::platform
