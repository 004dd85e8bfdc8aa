/*
 * Loads the server program that ships with the client, for the installer to use. load finds the
 * resource folder and load_file reads the file whole, then checks its size and its first bytes
 * before handing it over.
 */
#include "talvor/backend/daemon_binary.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "talvor/backend/product.hpp"

namespace talvor::backend::daemon_binary {

namespace {

ErrorChain not_in_build(ErrorChain cause) {
  return std::move(cause).context(
      "в этой сборке нет программы для сервера. Если вы запустили клиент из исходников, соберите "
      "её: cmake --build --preset app --target talvor_zudiziv");
}

}  // namespace

Chained<installer::DaemonBinary> load(const Host& host) {
  auto folder = host.resource_dir();
  if (!folder) return std::unexpected(not_in_build(std::move(folder).error()));
  return load_file(*folder / resource_path);
}

Chained<installer::DaemonBinary> load_file(const std::filesystem::path& file) {
  const auto unreadable = [&] {
    return std::unexpected(
        not_in_build(ErrorChain::message(file.string() + ": " + std::strerror(errno))));
  };
  std::ifstream in(file, std::ios::binary);
  if (!in) return unreadable();
  // Read whole in one call: the program is tens of megabytes.
  std::string bytes;
  std::error_code size_error;
  bytes.resize(static_cast<std::size_t>(std::filesystem::file_size(file, size_error)));
  if (size_error || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    return unreadable();
  }
  // The file exists but is too short, so the message gives its size instead of the advice to build
  // it.
  if (bytes.size() < smallest_size) {
    return std::unexpected(ErrorChain::message(
        "программа для сервера повреждена: " + std::to_string(bytes.size()) + " байт"));
  }
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the E
  // would become part of the first character.
  if (!bytes.starts_with("\x7F"
                         "ELF")) {
    return std::unexpected(
        ErrorChain::message("программа для сервера не является Linux-исполняемым файлом"));
  }
  // The version is the client's own and is not read from the file, so both must come from the same
  // build.
  return installer::DaemonBinary{std::move(bytes), std::string(product::version)};
}

}  // namespace talvor::backend::daemon_binary
