/*
 * Saves CSV text from the interface to a file in the downloads directory, or in the home directory
 * when the first cannot be had. The requested name is cut down to a stem, the content is written
 * under that stem, and the reply carries the full path.
 */
#include "talvor/backend/commands/export_csv.hpp"

#include "talvor/backend/private_files.hpp"
#include "talvor/json/utf8.hpp"

namespace talvor::backend::commands {

namespace fs = std::filesystem;

namespace {

using proto::ErrorCode;
using proto::Refusal;

bool kept_in_name(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
         c == '_';
}

Chained<fs::path> save_dir(const Host& host) {
  if (auto downloads = host.download_dir()) return downloads;
  return host.home_dir();
}

// The catalogue message for `code` must contain "{}": without it find gives npos and replace
// throws std::out_of_range.
std::unexpected<Rejection> refused(ErrorCode code, const std::string& detail) {
  std::string message = std::string(proto::message_of(code));
  message.replace(message.find("{}"), 2, detail);
  return reject(CommandError::from(Refusal(code, std::move(message)).with("detail", detail)));
}

}  // namespace

// Drops characters instead of replacing them: "BTC/USDT 1h" gives "BTCUSDT1h". With dots and
// slashes gone the stem cannot name another directory, but different names may share one stem.
std::string export_file_stem(std::string_view name) {
  std::string stem;
  for (char c : name) {
    if (kept_in_name(c)) stem += c;
  }
  return stem;
}

Reply export_csv(const Call& call) {
  const Args args = call.arguments();
  auto name = args.required<std::string>("name");
  if (!name) return std::unexpected(std::move(name).error());
  auto content = args.required<std::string>("content");
  if (!content) return std::unexpected(std::move(content).error());

  const std::string stem = export_file_stem(*name);
  // A name wholly in Cyrillic ends up here, since no byte of it is kept.
  if (stem.empty()) {
    return reject(CommandError::make(ErrorCode::FilenameEmpty,
                                     std::string(proto::message_of(ErrorCode::FilenameEmpty))));
  }
  auto dir = save_dir(*call.host);
  if (!dir) return refused(ErrorCode::SaveDirMissing, dir.error().text());

  // A new file renamed over the name: an earlier export is replaced, while a
  // link standing at that name is replaced itself, never the file it points to.
  const fs::path file = *dir / (stem + ".csv");
  if (auto written = replace_file(file, *content); !written) {
    return refused(ErrorCode::FileWriteFailed, written.error().text());
  }
  // A native path need not be valid UTF-8, while the reply text must be.
  return resolve(json::lossy_utf8(file.native()));
}

}  // namespace talvor::backend::commands
