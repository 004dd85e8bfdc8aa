/*
 * Answers the version and the platform without reading the call; the platform is fixed at compile
 * time, and a non-Apple build reports "linux".
 */
#include "talvor/backend/commands/app_info.hpp"

#include "talvor/backend/product.hpp"

namespace talvor::backend::commands {

Reply app_version(const Call&) {
  return resolve(std::string(product::version));
}

Reply app_platform(const Call&) {
#if defined(__APPLE__)
  return resolve(std::string("macos"));
#else
  return resolve(std::string("linux"));
#endif
}

}  // namespace talvor::backend::commands
