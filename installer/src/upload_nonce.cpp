/*
 * Draws random bytes from the kernel and returns them as lowercase hex. The upload nonce is 8 such
 * bytes, 16 characters, and a failed draw becomes an Error with context for the user.
 */
#include "talvor/installer/upload_nonce.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "talvor/json/hex.hpp"

namespace talvor::installer {

std::expected<std::string, std::string> random_hex(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    // A signal may interrupt the call; the same remainder is then asked for again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(std::string(std::strerror(errno)));
    // getrandom may return fewer bytes than asked, so the next round continues behind them.
    filled += static_cast<std::size_t>(n);
  }
  std::string hex = json::lower_hex(bytes);
  std::memset(bytes.data(), 0, bytes.size());
  return hex;
}

Result<std::string> upload_nonce() {
  auto nonce = random_hex(8);
  if (!nonce) {
    return std::unexpected(Error::message("os rng: " + nonce.error())
                               .context("не удалось выбрать имя временного файла"));
  }
  return *std::move(nonce);
}

}  // namespace talvor::installer
