#pragma once
// The two commands whose answers are constants of the build.

#include "talvor/backend/command_table.hpp"

namespace talvor::backend::commands {

// The application's version, "1.6.1".
Reply app_version(const Call& call);

// The platform this binary was built for: "linux" here, "macos" on macOS.
Reply app_platform(const Call& call);

}  // namespace talvor::backend::commands
