/*
 * Creates folders and files with owner-only permissions and replaces files so that a reader finds
 * either the old content or the new, not a mixture. replace_file writes a hidden temporary file
 * beside the target, flushes it and renames it over the target. remove_unfinished_replacements
 * deletes temporary files left by interrupted writes, and both get the name's shape from
 * temporary_pattern. Errors name the step, the path and the system's reason.
 */
#include "talvor/backend/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace talvor::backend {

namespace fs = std::filesystem;

namespace {

constexpr mode_t private_dir_mode = 0700;
constexpr mode_t private_file_mode = 0600;

// Takes the error number as an argument, because building the strings here could change errno.
ErrorChain system_error(std::string_view step, const fs::path& path, int error) {
  return ErrorChain::message(std::string(step) + " " + path.string() + ": " + std::strerror(error));
}

// Closes the descriptor on every way out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  // A copy would close the same descriptor number a second time.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, reporting what close reports (a delayed write error shows here).
  int close() { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

// The hidden name a replacement of `path` writes into before its rename:
// "." + the file's name + "." + six characters that mkostemp chooses.
std::string temporary_pattern(const fs::path& path) {
  // The temporary file must share the target's folder, since rename does not work across file
  // systems. A bare file name has no parent path, so "." stands in.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  return (folder / ("." + path.filename().string() + ".XXXXXX")).string();
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may accept only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

Chained<void> create_private_dir(const fs::path& dir) {
  // The missing folders, the outermost first.
  std::vector<fs::path> missing;
  std::error_code ec;
  // Climbs until a folder exists: for a/b/c with only a present, missing becomes a/b, a/b/c.
  for (fs::path p = dir; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    missing.insert(missing.begin(), p);
    // A root is its own parent, so the climb would not end without this.
    if (p == p.parent_path()) break;
  }
  for (const fs::path& p : missing) {
    // EEXIST is accepted because another process may have made the folder since the check; the
    // stat below still makes sure that dir is a folder.
    if (::mkdir(p.c_str(), private_dir_mode) != 0 && errno != EEXIST) {
      return std::unexpected(system_error("create folder", p, errno));
    }
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return std::unexpected(system_error("inspect", dir, errno));
  if (!S_ISDIR(st.st_mode)) return std::unexpected(system_error("create folder", dir, ENOTDIR));
  // Also tightens a dir that existed before; parents that already existed keep their mode.
  if ((st.st_mode & 07777) != private_dir_mode && ::chmod(dir.c_str(), private_dir_mode) != 0) {
    return std::unexpected(system_error("restrict", dir, errno));
  }
  return {};
}

Chained<void> make_private_file(const fs::path& file) {
  // Without O_TRUNC existing content stays, and O_NOFOLLOW makes the open fail when the file's
  // name is a symbolic link.
  Fd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW,
               private_file_mode));
  if (fd.get() < 0) return std::unexpected(system_error("open", file, errno));
  // The mode given to open applies only to a newly created file, so an existing one is restricted
  // here.
  if (::fchmod(fd.get(), private_file_mode) != 0) {
    return std::unexpected(system_error("restrict", file, errno));
  }
  return {};
}

Chained<void> replace_file(const fs::path& path, std::string_view bytes,
                           const std::function<void()>& before_rename) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // A hidden name of its own per write: two processes (the window and a
  // headless call) never write into each other's temporary file.
  std::string temp = temporary_pattern(path);
  // mkostemp overwrites the X characters in place, so temp holds the real name from here on.
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));  // mkostemp creates it 0600
  if (fd.get() < 0)
    return std::unexpected(system_error("create a temporary file in", folder, errno));
  auto fail = [&](std::string_view step) {
    // Read before unlink, which may change errno.
    const int error = errno;
    ::unlink(temp.c_str());
    return std::unexpected(system_error(step, temp, error));
  };
  if (!write_all(fd.get(), bytes)) return fail("write");
  // The bytes must be on disk before the rename, or a power loss could leave the new name with
  // incomplete content.
  if (::fsync(fd.get()) != 0) return fail("flush");
  if (fd.close() != 0) return fail("close");
  // At this point the temporary file is complete and path still has its old content.
  if (before_rename) before_rename();
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail("rename");
  // The rename itself reaches the disk with the folder's entry.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return {};
}

// The temporary file of a write still in progress matches as well, so no replacement of the same
// path may be running.
std::size_t remove_unfinished_replacements(const fs::path& path) {
  const std::string pattern = fs::path(temporary_pattern(path)).filename().string();
  // Drops the six X characters: for key.json the pattern is .key.json.XXXXXX and the prefix
  // .key.json. with its final dot.
  const std::string_view prefix = std::string_view(pattern).substr(0, pattern.size() - 6);
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::size_t removed = 0;
  std::error_code ec;
  // A folder that cannot be opened gives an empty iteration, and so a count of 0.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    // The length must match too, so .key.json.backup1, one character longer, is kept.
    if (name.size() != pattern.size() || !name.starts_with(prefix)) continue;
    if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
    if (::unlink(entry.path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace talvor::backend
