#pragma once
// Which addresses the application hands to the system's browser or mail
// program, and which files it shows in the file manager. The interface may
// open web, mail and telephone addresses; a page that tries to navigate away
// (a link click, a new window) only web ones.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace talvor::platform {

enum class LinkSource : std::uint8_t {
  Interface,   // the interface's own open_url call
  Navigation,  // the page tried to leave the application's origin
};

bool may_open(std::string_view url, LinkSource source);

// The item the interface asked to show in the file manager: an absolute path
// of something that exists, without control characters, as its canonical
// path; none otherwise.
std::optional<std::filesystem::path> revealable(std::string_view path);

}  // namespace talvor::platform
