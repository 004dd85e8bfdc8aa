/*
 * Works out the folders the application uses, from the environment, GLib and the running process.
 * Data and cache share one lookup, and logs lie below data. Nothing here creates a folder or
 * checks that it exists; a location that cannot be determined comes back as an error.
 */
#include "talvor/platform/dirs.hpp"

#include <glib.h>

#include <cstdlib>
#include <string>

#include "talvor/backend/product.hpp"

namespace talvor::platform {

namespace fs = std::filesystem;

namespace {

// The application's folder under an XDG base directory: the variable's value,
// else its default below the home folder.
backend::Chained<fs::path> under_base_dir(const char* variable, const fs::path& fallback) {
  // A relative value is invalid by the base-directory rules and ignored.
  if (const char* xdg = std::getenv(variable); xdg && fs::path(xdg).is_absolute()) {
    return fs::path(xdg) / backend::product::identifier;
  }
  // Reached also when the variable is empty, as an empty path is not absolute. With HOME=/home/u
  // the data folder is /home/u/.local/share plus the identifier.
  if (const char* home = std::getenv("HOME"); home && fs::path(home).is_absolute()) {
    return fs::path(home) / fallback / backend::product::identifier;
  }
  return std::unexpected(
      backend::ErrorChain::message("neither " + std::string(variable) + " nor HOME is set"));
}

}  // namespace

backend::Chained<fs::path> app_data_dir() {
  return under_base_dir("XDG_DATA_HOME", fs::path(".local") / "share");
}

backend::Chained<fs::path> app_cache_dir() {
  return under_base_dir("XDG_CACHE_HOME", ".cache");
}

backend::Chained<fs::path> app_resource_dir() {
  std::error_code error;
  // The link names the executable itself, so the result does not depend on the working directory
  // or on how the program was started.
  const fs::path binary = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    return std::unexpected(
        backend::ErrorChain::message("where the running binary lies: " + error.message()));
  }
  return binary.parent_path();
}

backend::Chained<fs::path> app_log_dir() {
  auto data = app_data_dir();
  if (!data) return data;
  return *data / "logs";
}

backend::Chained<fs::path> download_dir() {
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (downloads == nullptr || *downloads == '\0') {
    return std::unexpected(backend::ErrorChain::message("the desktop names no Downloads folder"));
  }
  return fs::path(downloads);
}

backend::Chained<fs::path> home_dir() {
  // GLib consults the user database when HOME is unset, so this can succeed where app_data_dir
  // fails.
  const char* home = g_get_home_dir();
  if (home == nullptr || *home == '\0') {
    return std::unexpected(backend::ErrorChain::message("the home folder is unknown"));
  }
  return fs::path(home);
}

}  // namespace talvor::platform
