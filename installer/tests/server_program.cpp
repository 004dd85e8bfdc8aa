#include "server_program.hpp"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testhost {

const std::string& server_program_bytes() {
  static const std::string bytes = [] {
    const std::filesystem::path path = TALVOR_SERVER_PROGRAM;
    std::string read(std::filesystem::file_size(path), '\0');
    std::ifstream file(path, std::ios::binary);
    if (!file.read(read.data(), static_cast<std::streamsize>(read.size()))) {
      throw std::runtime_error("cannot read " + path.string());
    }
    return read;
  }();
  return bytes;
}

}  // namespace testhost
