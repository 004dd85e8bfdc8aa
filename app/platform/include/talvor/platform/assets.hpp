#pragma once
// The interface's files, embedded in the binary brotli-compressed and
// decompressed when the webview asks for them.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace talvor::platform {

struct EmbeddedAsset {
  std::string_view path;  // "/index.html", "/assets/index-<hash>.js", ...
  std::span<const unsigned char> brotli;
};

// Generated from the interface's build.
extern const EmbeddedAsset embedded_assets[];
extern const std::size_t embedded_asset_count;

// Generated from the window icons (app/icons/*.png), named by file ("/32x32.png").
extern const EmbeddedAsset embedded_icons[];
extern const std::size_t embedded_icons_count;

struct Asset {
  std::string path;
  std::string mime;
  std::string body;
};

// The asset at `path`; a path the table does not hold falls back to the page,
// as the interface never asks for others. None only when decompression fails.
std::optional<Asset> load_asset(std::string_view path);

std::string_view mime_type(std::string_view path);

// The PNG bytes of a window icon, none when there is no such icon.
std::optional<std::string> load_icon(std::string_view name);

}  // namespace talvor::platform
