/*
 * Writes log lines to talvor.log while limiting its growth. For each message the base sink calls
 * sink_it_ under its mutex, which either counts a repeat or writes the pending count and then the
 * new line. write keeps track of the size and has reopen move the file aside once the limit is
 * passed.
 */
#include "log_file_sink.hpp"

#include <spdlog/details/log_msg.h>

#include <system_error>

#include "talvor/backend/private_files.hpp"

namespace talvor::backend {

namespace fs = std::filesystem;

LogFileSink::LogFileSink(fs::path dir, std::uintmax_t rotate_bytes)
    : dir_(std::move(dir)), rotate_bytes_(rotate_bytes) {}

LogFileSink::~LogFileSink() {
  // The count of a line repeated until the end still reaches the file.
  write_repeats(spdlog::details::log_msg(spdlog::source_loc{}, "talvor", last_level_, ""));
  if (file_ != nullptr) std::fclose(file_);
}

std::shared_ptr<LogFileSink> LogFileSink::open(const fs::path& dir, std::uintmax_t rotate_bytes) {
  // The constructor is private, so make_shared cannot be used here.
  std::shared_ptr<LogFileSink> sink(new LogFileSink(dir, rotate_bytes));
  if (!sink->reopen()) return nullptr;
  return sink;
}

// Moves an oversized file aside, then opens talvor.log (made private first)
// for appending.
bool LogFileSink::reopen() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  const fs::path file = dir_ / "talvor.log";
  std::error_code ec;
  // A failed file_size returns the largest uintmax_t, which would pass the size test, so ec is
  // checked after it.
  if (fs::is_regular_file(file, ec) && fs::file_size(file, ec) > rotate_bytes_ && !ec) {
    fs::rename(file, dir_ / "talvor.log.1", ec);  // a failed rename leaves the file to grow
  }
  if (!make_private_file(file)) return false;
  file_ = std::fopen(file.c_str(), "ae");
  if (file_ == nullptr) return false;
  // What earlier runs left in the file counts towards the limit too.
  size_ = fs::file_size(file, ec);
  if (ec) size_ = 0;
  return true;
}

void LogFileSink::write(const spdlog::details::log_msg& msg) {
  // The size is checked before the write, so one line may cross the limit: at limit 100 and size
  // 90, a 30-byte line still goes in, and the next one triggers the move.
  if (size_ > rotate_bytes_ && !reopen()) return;
  if (file_ == nullptr) return;
  spdlog::memory_buf_t line;
  formatter_->format(msg, line);
  size_ += std::fwrite(line.data(), 1, line.size(), file_);
}

void LogFileSink::write_repeats(const spdlog::details::log_msg& next) {
  if (repeats_ == 0) return;
  const std::string text = "(the line before came " + std::to_string(repeats_) +
                           (repeats_ == 1 ? " more time)" : " more times)");
  // The note takes the time of the message that ended the run, but the level of the repeated line.
  spdlog::details::log_msg note(next.time, spdlog::source_loc{}, next.logger_name, last_level_,
                                text);
  write(note);
  repeats_ = 0;
}

void LogFileSink::sink_it_(const spdlog::details::log_msg& msg) {
  const std::string_view text(msg.payload.data(), msg.payload.size());
  if (msg.level == last_level_ && text == last_text_) {
    ++repeats_;
    return;
  }
  // The count goes first, so it stands right below the line it speaks of: A, A, A, B gives A, "2
  // more times", B.
  write_repeats(msg);
  write(msg);
  last_level_ = msg.level;
  last_text_.assign(text);
}

void LogFileSink::flush_() {
  if (file_ != nullptr) std::fflush(file_);
}

}  // namespace talvor::backend
