/*
 * Holds an exclusive flock on a folder for as long as a FolderLock lives: take opens the folder
 * and blocks until the lock is granted, and the destructor closes the descriptor.
 */
#include "talvor/backend/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace talvor::backend {

Chained<FolderLock> FolderLock::take(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected(
        ErrorChain::message("open " + folder.string() + ": " + std::strerror(errno)));
  }
  while (::flock(fd, LOCK_EX) != 0) {
    // A signal that interrupts the wait is no failure, so the wait starts again.
    if (errno == EINTR) continue;
    // Saved first, because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    return std::unexpected(
        ErrorChain::message("lock " + folder.string() + ": " + std::strerror(error)));
  }
  return FolderLock(fd);
}

// The moved-from lock keeps -1, so the descriptor is closed once.
FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

}  // namespace talvor::backend
