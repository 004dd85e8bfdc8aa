/*
 * Lists the commands that can be called by name and says for each where it runs. A handler entry
 * holds a plain function that returns its reply at once, a task entry a function that returns an
 * awaitable and may therefore wait. The table is built at compile time and does not change, so
 * threads can read it without a lock. A caller finds the entry by name, reads where it runs and
 * uses the body of that kind. For a command that is not implemented in this build, not_built words
 * the error.
 */
#include "talvor/backend/command_table.hpp"

#include <array>

#include "talvor/backend/commands/app_info.hpp"
#include "talvor/backend/commands/chart.hpp"
#include "talvor/backend/commands/coins.hpp"
#include "talvor/backend/commands/connections.hpp"
#include "talvor/backend/commands/exchange_keys.hpp"
#include "talvor/backend/commands/export_csv.hpp"
#include "talvor/backend/commands/grid_preview.hpp"
#include "talvor/backend/commands/install.hpp"
#include "talvor/backend/commands/instruments.hpp"
#include "talvor/backend/commands/journal.hpp"
#include "talvor/backend/commands/lab_favorites.hpp"
#include "talvor/backend/commands/lab_lists.hpp"
#include "talvor/backend/commands/maintenance_key.hpp"
#include "talvor/backend/commands/notifications.hpp"
#include "talvor/backend/commands/pairing.hpp"
#include "talvor/backend/commands/server_status.hpp"
#include "talvor/backend/commands/share.hpp"
#include "talvor/backend/commands/share_link_take.hpp"
#include "talvor/backend/commands/sign_in.hpp"
#include "talvor/backend/commands/sweep_combinations.hpp"
#include "talvor/backend/commands/unpair.hpp"

namespace talvor::backend {

namespace {

// Fills the handler slot and leaves the task slot null, in the field order of Command. Because the
// helper sets both, the place to run and the filled slot cannot disagree. The body may be left
// out, which gives an entry with both slots null.
constexpr Command handler(std::string_view name, HandlerBody body = nullptr) {
  return Command{name, RunsIn::Handler, body, nullptr};
}
// The counterpart for work that runs as a task: the third field stays null and the body goes into
// the fourth. The two body types differ, so a plain handler passed here, or a task function passed
// to handler, does not compile.
constexpr Command task(std::string_view name, TaskBody body = nullptr) {
  return Command{name, RunsIn::Task, nullptr, body};
}

// Size and element type are deduced, so a new command takes one entry here and the include of its
// header. Names must stay unique, because a lookup stops at its first match. An entry without a
// body is still found by name, which keeps it apart from an unknown one; code that calls a body
// must test it for null first. The names are literals, so the views in the entries stay valid.
constexpr std::array table{
    // Quick commands, answered inside the invoke handler.
    handler("export_csv", commands::export_csv),
    handler("share_link_take", commands::share_link_take),
    handler("grid_preview", commands::grid_preview),
    handler("pairing_code", commands::pairing_code),
    handler("pairing_has_maintenance_key", commands::pairing_has_maintenance_key),
    handler("app_version", commands::app_version),
    handler("app_platform", commands::app_platform),
    // Coins and their lifecycle.
    task("daemon_coins", commands::daemon_coins),
    task("daemon_coin_start", commands::daemon_coin_start),
    task("daemon_coin_reconfigure", commands::daemon_coin_reconfigure),
    task("daemon_coin_drop_pending", commands::daemon_coin_drop_pending),
    task("daemon_coin_pause", commands::daemon_coin_pause),
    task("daemon_coin_resume", commands::daemon_coin_resume),
    task("daemon_coin_retry", commands::daemon_coin_retry),
    task("daemon_coin_adopt", commands::daemon_coin_adopt),
    task("daemon_coin_stop", commands::daemon_coin_stop),
    task("daemon_coin_move_stop", commands::daemon_coin_move_stop),
    task("daemon_coin_move_take", commands::daemon_coin_move_take),
    task("daemon_coin_close_part", commands::daemon_coin_close_part),
    // Archive and trades.
    task("daemon_archive", commands::daemon_archive),
    task("daemon_archive_delete", commands::daemon_archive_delete),
    task("daemon_trades", commands::daemon_trades),
    task("daemon_trade_symbols", commands::daemon_trade_symbols),
    task("reset_trades", commands::reset_trades),
    // Klines, watchlist and the live chart.
    task("daemon_klines", commands::daemon_klines),
    task("daemon_watchlist", commands::daemon_watchlist),
    task("daemon_watchlist_add", commands::daemon_watchlist_add),
    task("daemon_watchlist_remove", commands::daemon_watchlist_remove),
    task("live_watch_chart", commands::live_watch_chart),
    // Instruments, balance and margin.
    task("daemon_instruments", commands::daemon_instruments),
    task("daemon_instrument", commands::daemon_instrument),
    task("daemon_instrument_for_config", commands::daemon_instrument_for_config),
    task("daemon_account_balance", commands::daemon_account_balance),
    task("daemon_margin_to_cross", commands::daemon_margin_to_cross),
    // Exchange connections and keys.
    task("daemon_connections", commands::daemon_connections),
    task("daemon_connection_add", commands::daemon_connection_add),
    task("daemon_connection_rename", commands::daemon_connection_rename),
    task("daemon_connection_delete", commands::daemon_connection_delete),
    task("daemon_push_exchange_keys", commands::daemon_push_exchange_keys),
    task("daemon_replace_bybit_key", commands::daemon_replace_bybit_key),
    task("daemon_replace_agent_key", commands::daemon_replace_agent_key),
    task("daemon_exchange_keys_status", commands::daemon_exchange_keys_status),
    task("reset_exchange_keys", commands::reset_exchange_keys),
    // Server set-up and lifecycle.
    task("vps_install", commands::vps_install),
    task("daemon_update", commands::daemon_update),
    task("forget_vps", commands::forget_vps),
    task("pairing_apply", commands::pairing_apply),
    task("pairing_forget_here", commands::pairing_forget_here),
    task("daemon_replace_access_token", commands::daemon_replace_access_token),
    task("daemon_system", commands::daemon_system),
    task("daemon_logs", commands::daemon_logs),
    task("daemon_logs_clear", commands::daemon_logs_clear),
    task("live_connect", commands::live_connect),
    task("daemon_sync", commands::daemon_sync),
    // The lab.
    task("daemon_sweep_start"),
    task("daemon_sweep_korrivane"),
    task("daemon_calc_start"),
    task("daemon_jobs"),
    task("daemon_job_cancel"),
    task("daemon_job_delete"),
    task("daemon_calc_result"),
    task("daemon_sweep_rows"),
    task("daemon_korrivane_rows"),
    task("daemon_report_start"),
    task("daemon_report_get"),
    task("daemon_report_cancel"),
    task("daemon_backtest_candles"),
    task("daemon_backtest_instruments"),
    task("daemon_cache_stats"),
    task("daemon_cache_clear"),
    task("daemon_cache_clear_symbol"),
    task("daemon_cache_clear_backtest"),
    task("sweep_combinations", commands::sweep_combinations),
    // The account and the application.
    task("login_start", commands::login_start),
    task("login_poll", commands::login_poll),
    task("logout", commands::logout),
    task("session_status", commands::session_status),
    task("set_locale", commands::set_locale),
    task("lab_lists", commands::lab_lists),
    task("lab_list_save", commands::lab_list_save),
    task("lab_list_delete", commands::lab_list_delete),
    task("lab_list", commands::lab_list),
    task("lab_set_list", commands::lab_set_list),
    task("lab_lookup", commands::lab_lookup),
    task("lab_save", commands::lab_save),
    task("lab_delete", commands::lab_delete),
    task("lab_report_get", commands::lab_report_get),
    task("library_list", commands::library_list),
    task("library_add", commands::library_add),
    task("share_create", commands::share_create),
    task("share_open", commands::share_open),
    task("notify_settings", commands::notify_settings),
    task("notify_update", commands::notify_update),
    task("notify_telegram_link", commands::notify_telegram_link),
    task("app_update_check", commands::app_update_check),
};

}  // namespace

// The span views the static table itself, so nothing is copied and it stays valid for the whole
// run.
std::span<const Command> command_table() {
  return table;
}

// Compares whole names, case included: "app_version" is matched at the sixth entry, while
// "App_Version" runs to the end and gives null. The pointer refers to the static table, so the
// caller may keep it and must not free it. Null means that the name is unknown, not that its entry
// lacks a body.
const Command* find_command(std::string_view name) {
  for (const Command& command : table) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

// The Russian text says that the named command is not implemented in this build. It becomes both
// the message and the "detail" parameter. ClientInternal is also what from_chain gives an
// unrecognised failure, so the code alone does not tell the two apart.
CommandError not_built(std::string_view name) {
  std::string text = "команда ";
  text += name;
  text += " ещё не реализована в этой сборке";
  return CommandError::detail(proto::ErrorCode::ClientInternal, std::move(text));
}

}  // namespace talvor::backend
