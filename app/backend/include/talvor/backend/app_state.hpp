#pragma once
// The managed application state, made once by the setup hook and handed to
// every command that asks for it.

#include <filesystem>

namespace talvor::backend {

struct AppState {
  // Where the settings file lives; the setup hook has created it.
  std::filesystem::path data_dir;
};

}  // namespace talvor::backend
