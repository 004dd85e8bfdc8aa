#pragma once
// A lock on a folder that holds across processes: the window and the headless
// runner share one data folder, and a load–change–save in one of them must
// not interleave with one in the other. An advisory lock (flock) on the
// folder itself, so no lock file is left behind; the kernel drops it when the
// process dies, so a crash never leaves the folder locked.

#include <filesystem>

#include "talvor/backend/error_chain.hpp"

namespace talvor::backend {

class FolderLock {
 public:
  // Waits until no other holder, in this process or another, has the folder.
  static Chained<FolderLock> take(const std::filesystem::path& folder);

  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&&) = delete;
  FolderLock(const FolderLock&) = delete;
  ~FolderLock();

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace talvor::backend
