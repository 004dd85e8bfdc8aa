#pragma once
// The application's directories on this desktop: data under
// $XDG_DATA_HOME/com.ostel.talvor (else ~/.local/share/com.ostel.talvor), logs
// in its logs/ folder, caches under $XDG_CACHE_HOME/com.ostel.talvor (else
// ~/.cache/com.ostel.talvor), resources beside the binary. Tests point XDG_DATA_HOME and
// XDG_CACHE_HOME elsewhere. Exports go to the user's Downloads folder, else the home folder.

#include <filesystem>

#include "talvor/backend/error_chain.hpp"

namespace talvor::platform {

backend::Chained<std::filesystem::path> app_data_dir();
backend::Chained<std::filesystem::path> app_log_dir();
backend::Chained<std::filesystem::path> app_cache_dir();
// The user's Downloads folder as the desktop names it (XDG user directories).
backend::Chained<std::filesystem::path> download_dir();
backend::Chained<std::filesystem::path> home_dir();

// The folder of the running binary: the shipped resources lie beside it
// (resources/zudiziv-x86_64).
backend::Chained<std::filesystem::path> app_resource_dir();

}  // namespace talvor::platform
