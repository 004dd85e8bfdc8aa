#include <system_error>

#include "talvor/backend/logging.hpp"
#include "talvor/backend/run.hpp"

namespace talvor::backend {

namespace {
constexpr std::string_view log_target = "talvor::backend::setup";
}

Chained<AppState> setup_app(Host& host, std::FILE* log_out) {
  // Without a log directory the application still runs, logging to standard output.
  std::optional<std::filesystem::path> log_dir;
  if (auto dir = host.app_log_dir()) log_dir = std::move(*dir);
  setup_logging(log_dir, LogEnv::from_process(), log_out);

  auto data_dir = host.app_data_dir();
  if (!data_dir)
    return std::unexpected(std::move(data_dir).error().context("resolve app data dir"));
  std::error_code ec;
  std::filesystem::create_directories(*data_dir, ec);
  if (ec) {
    return std::unexpected(
        ErrorChain::message(ec.message()).context("create app data dir " + data_dir->string()));
  }
  log::info(log_target, "application state ready", {{"data_dir", data_dir->string()}});
  return AppState{*data_dir};
}

}  // namespace talvor::backend
