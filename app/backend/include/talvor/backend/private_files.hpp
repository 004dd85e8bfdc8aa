#pragma once
// Files only this user may read: the application's folders hold the paired
// server's address and pin and the logs, so folders are made 0700 and files
// 0600, whatever the process's file-creation mask.

#include <filesystem>
#include <functional>
#include <string_view>

#include "talvor/backend/error_chain.hpp"

namespace talvor::backend {

// Creates `dir` with every missing parent, each folder it creates 0700, and
// narrows `dir` itself to 0700 when it already existed with more.
Chained<void> create_private_dir(const std::filesystem::path& dir);

// Creates the file when missing, 0600, and narrows an existing one to 0600,
// so that whoever opens it next (for appending) finds it private.
Chained<void> make_private_file(const std::filesystem::path& file);

// Replaces the file at `path` whole with `bytes`, so that a reader or a crash
// sees the old file or the new one, never a part: the bytes go into a new
// 0600 file in the same folder, are flushed to the disk, and that file is
// renamed over `path`. `before_rename` runs between the flush and the rename
// (tests stop there).
Chained<void> replace_file(const std::filesystem::path& path, std::string_view bytes,
                           const std::function<void()>& before_rename = {});

// Deletes the temporary files that replacements of `path` left behind when
// their process died before the rename. Only while no replacement of `path`
// is under way (the caller holds the lock every writer takes): a live
// writer's file would go too. Returns how many it deleted.
std::size_t remove_unfinished_replacements(const std::filesystem::path& path);

}  // namespace talvor::backend
