#pragma once
// The server program shipped with the application, as the installer uploads
// it: resources/zudiziv-x86_64 in the application's resource folder, at the
// application's own version.

#include <filesystem>
#include <string_view>

#include "talvor/backend/error_chain.hpp"
#include "talvor/backend/host.hpp"
#include "talvor/installer/install.hpp"

namespace talvor::backend::daemon_binary {

inline constexpr std::string_view resource_path = "resources/zudiziv-x86_64";

// A file of 1,000,000 bytes or fewer is a damaged program.
inline constexpr std::uintmax_t smallest_size = 1'000'001;

// The program under the host's resource folder.
Chained<installer::DaemonBinary> load(const Host& host);

// The program in `file`: missing or unreadable, too small, or not an ELF
// executable, each with its own message.
Chained<installer::DaemonBinary> load_file(const std::filesystem::path& file);

}  // namespace talvor::backend::daemon_binary
