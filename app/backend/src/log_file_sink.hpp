#pragma once
// The log file: talvor.log, private to the user, that cannot fill the disk.
// It is moved aside to talvor.log.1 (replacing the older generation) whenever
// it has grown past the rotation size, at start-up and while running alike,
// and a line repeated back to back is written once, then counted: a peer that
// sends the same garbage a million times costs one line and a count.

#include <spdlog/sinks/base_sink.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace talvor::backend {

class LogFileSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // Opens `dir`/talvor.log for appending (moving it aside first when it is
  // already too large); none when the file cannot be had.
  static std::shared_ptr<LogFileSink> open(const std::filesystem::path& dir,
                                           std::uintmax_t rotate_bytes);
  ~LogFileSink() override;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override;

 private:
  LogFileSink(std::filesystem::path dir, std::uintmax_t rotate_bytes);
  bool reopen();
  void write(const spdlog::details::log_msg& msg);
  void write_repeats(const spdlog::details::log_msg& next);

  std::filesystem::path dir_;
  std::uintmax_t rotate_bytes_;
  std::FILE* file_ = nullptr;
  std::uintmax_t size_ = 0;
  // The last line written (its level and text) and how often it came again since.
  spdlog::level::level_enum last_level_ = spdlog::level::off;
  std::string last_text_;
  std::uint64_t repeats_ = 0;
};

}  // namespace talvor::backend
