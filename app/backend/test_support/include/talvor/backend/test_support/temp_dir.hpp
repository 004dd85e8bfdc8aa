#pragma once
// A fresh folder under the system's temporary folder, removed with everything
// in it when the value goes.

#include <filesystem>
#include <string_view>

namespace talvor::backend::test_support {

class TempDir {
 public:
  explicit TempDir(std::string_view prefix = "talvor-test");
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace talvor::backend::test_support
