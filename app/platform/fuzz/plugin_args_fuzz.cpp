// The desktop services' arguments, as the page sends them: the address
// open_url hands to the system, the item reveal_item_in_dir shows, and the
// path of an asset the webview asks the application's scheme for. The first
// byte picks the reader, the rest is the argument.
// - An address is opened only when it stays one word (no white space or
//   control byte) of a web scheme with a host, or, from the interface's own
//   call, a mail or telephone address; navigation never opens more than the
//   interface may.
// - An item is shown only as the absolute path, free of control characters,
//   of something that exists.
// - An asset path gives the asset of exactly that path or the page, never
//   anything else.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz_rules.hpp"
#include "talvor/platform/assets.hpp"
#include "talvor/platform/opener.hpp"

namespace platform = talvor::platform;
using talvor::fuzz::broken;

// A small asset table in place of the interface's build: each body is its
// brotli-compressed name.
namespace talvor::platform {
namespace {
constexpr unsigned char page[] = {0x8b, 0x01, 0x80, 0x70, 0x61, 0x67, 0x65, 0x03};
constexpr unsigned char script[] = {0x8b, 0x02, 0x80, 0x73, 0x63, 0x72, 0x69, 0x70, 0x74, 0x03};
constexpr unsigned char icon[] = {0x8b, 0x01, 0x80, 0x69, 0x63, 0x6f, 0x6e, 0x03};
}  // namespace
extern const EmbeddedAsset embedded_assets[] = {{"/index.html", page},
                                                {"/assets/index-1a2b.js", script}};
extern const std::size_t embedded_asset_count = 2;
extern const EmbeddedAsset embedded_icons[] = {{"/32x32.png", icon}};
extern const std::size_t embedded_icons_count = 1;
}  // namespace talvor::platform

namespace {

bool holds_white_space_or_control(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) return true;
  }
  return false;
}

std::string lower_scheme(std::string_view url) {
  std::string scheme(url.substr(0, url.find(':')));
  for (char& c : scheme) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return scheme;
}

void check_address(std::string_view url) {
  const bool from_interface = platform::may_open(url, platform::LinkSource::Interface);
  const bool from_navigation = platform::may_open(url, platform::LinkSource::Navigation);
  if (from_navigation && !from_interface) {
    broken("navigation opens nothing the interface may not", url);
  }
  if (!from_interface) return;
  if (holds_white_space_or_control(url)) broken("an opened address is one word", url);
  const std::string scheme = lower_scheme(url);
  const std::string_view rest = url.substr(scheme.size() + 1);
  if (scheme == "http" || scheme == "https") {
    if (!rest.starts_with("//") || rest.size() < 3 || rest[2] == '/') {
      broken("an opened web address names a host", url);
    }
  } else if (scheme != "mailto" && scheme != "tel") {
    broken("only web, mail and telephone addresses are opened", url);
  } else if (from_navigation) {
    broken("navigation opens only web addresses", url);
  }
}

void check_item(std::string_view path) {
  const auto item = platform::revealable(path);
  if (!item) return;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) broken("a shown item's path has no control byte", path);
  }
  if (!item->is_absolute()) broken("a shown item is an absolute path", item->string());
  std::error_code ec;
  if (!std::filesystem::exists(*item, ec)) broken("a shown item exists", item->string());
}

void check_asset(std::string_view path) {
  const auto asset = platform::load_asset(path);
  if (!asset) broken("every path gives an asset", path);
  const bool own = path == "/index.html" || path == "/assets/index-1a2b.js";
  const std::string_view expected_path = own ? path : "/index.html";
  if (asset->path != expected_path) broken("a path gives its own asset or the page", path);
  const std::string_view expected_body = expected_path == "/index.html" ? "page" : "script";
  if (asset->body != expected_body) broken("an asset's body is its own", asset->body);
  if (asset->mime != platform::mime_type(asset->path)) broken("the type is the asset's", path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view argument(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0:
      check_address(argument);
      break;
    case 1:
      check_item(argument);
      break;
    default:
      check_asset(argument);
      break;
  }
  return 0;
}
