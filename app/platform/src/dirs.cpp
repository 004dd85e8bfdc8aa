#include "talvor/platform/dirs.hpp"

#include <cstdlib>

#include "talvor/backend/product.hpp"

namespace talvor::platform {

namespace fs = std::filesystem;

backend::Chained<fs::path> app_data_dir() {
  // A relative XDG_DATA_HOME is invalid by the base-directory rules and ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute()) {
    return fs::path(xdg) / backend::product::identifier;
  }
  if (const char* home = std::getenv("HOME"); home && fs::path(home).is_absolute()) {
    return fs::path(home) / ".local" / "share" / backend::product::identifier;
  }
  return std::unexpected(backend::ErrorChain::message("neither XDG_DATA_HOME nor HOME is set"));
}

backend::Chained<fs::path> app_log_dir() {
  auto data = app_data_dir();
  if (!data) return data;
  return *data / "logs";
}

}  // namespace talvor::platform
