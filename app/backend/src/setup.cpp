#include "talvor/backend/logging.hpp"
#include "talvor/backend/run.hpp"
#include "talvor/backend/share_link.hpp"

namespace talvor::backend {

Chained<AppState> setup_app(Host& host, ShareLinks& share_links, std::FILE* log_out) {
  // Without a log directory the application still runs, logging to standard output.
  std::optional<std::filesystem::path> log_dir;
  if (auto dir = host.app_log_dir()) log_dir = std::move(*dir);
  setup_logging(log_dir, LogEnv::from_process(), log_out);

  // A link the application was launched with is taken in before anything
  // else can fail, so it waits for the interface even if the state does not come up.
  share_link::listen(host, share_links);

  auto data_dir = host.app_data_dir();
  if (!data_dir)
    return std::unexpected(std::move(data_dir).error().context("resolve app data dir"));
  auto store = Store::create(*data_dir, host.keychain());
  if (!store) return std::unexpected(std::move(store).error());
  (*store)->audit_slots();
  auto session = Session::create(*store);
  if (!session) return std::unexpected(std::move(session).error());
  return AppState{std::move(*store), std::move(*session)};
}

}  // namespace talvor::backend
