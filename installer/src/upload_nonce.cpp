#include "talvor/installer/upload_nonce.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "talvor/json/hex.hpp"

namespace talvor::installer {

Result<std::string> upload_nonce() {
  std::array<unsigned char, 8> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      return std::unexpected(Error::message(std::string("os rng: ") + std::strerror(errno))
                                 .context("не удалось выбрать имя временного файла"));
    }
    filled += static_cast<std::size_t>(n);
  }
  return json::lower_hex(bytes);
}

}  // namespace talvor::installer
