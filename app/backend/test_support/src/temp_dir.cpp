/*
 * Makes the folder with mkdtemp, which overwrites the X's in pattern in place, so path_ is taken
 * from it afterwards; filesystem errors on removal go into ec instead of leaving the destructor.
 */
#include "talvor/backend/test_support/temp_dir.hpp"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace talvor::backend::test_support {

TempDir::TempDir(std::string_view prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace talvor::backend::test_support
