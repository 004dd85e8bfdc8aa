/*
 * Reads and changes the account's notification settings, asks for a Telegram link and looks for a
 * newer release of the program. Each command runs its site call through the session's with_token,
 * which hands the lambda an API object and a token. The three notification commands pass the
 * result on as an opaque value through answer_account. The update check instead unpacks the
 * release and compares it with the running version.
 */
#include "talvor/backend/commands/notifications.hpp"

#include "talvor/backend/account_command.hpp"
#include "talvor/backend/product.hpp"
#include "talvor/cabinet/link.hpp"
#include "talvor/installer/versions.hpp"

namespace talvor::backend::commands {

// What app_update_check answers when a newer release exists. An update without a usable Linux
// download is still reported, with download_url empty.
struct UpdateInfo {
  std::string version;
  std::string notes;
  std::optional<std::string> download_url;
};

}  // namespace talvor::backend::commands

template <>
struct talvor::json::Record<talvor::backend::commands::UpdateInfo> {
  using T = talvor::backend::commands::UpdateInfo;
  static constexpr std::string_view name = "UpdateInfo";
  static constexpr auto fields =
      std::tuple{required("version", &T::version), required("notes", &T::notes),
                 required("download_url", &T::download_url)};
};

namespace talvor::backend::commands {

namespace {

using json::OpaqueValue;

// This machine's download of a release: the Linux one, and only an https
// address, since the interface opens it in the browser.
std::optional<std::string> download_for_this_machine(const cabinet::ReleaseDownloads& downloads) {
  if (downloads.linux && cabinet::is_https_link(*downloads.linux)) return downloads.linux;
  return std::nullopt;
}

// Empty both when the site has no release and when its release is not newer than product::version,
// so the caller sees one answer for the two cases.
std::optional<UpdateInfo> update_of(std::optional<cabinet::TerminalRelease> release) {
  if (!release || !installer::is_newer(release->version, product::version)) return std::nullopt;
  return UpdateInfo{std::move(release->version), std::move(release->notes),
                    download_for_this_machine(release->downloads)};
}

// The change request: channel, then enabled and prefs when given.
std::expected<json::Value, Rejection> notification_change(const Args& args) {
  // Each argument is checked before the object is built, so a malformed one never leads to a
  // partial change.
  auto channel = args.required<std::string>("channel");
  if (!channel) return std::unexpected(std::move(channel).error());
  auto enabled = args.optional<bool>("enabled");
  if (!enabled) return std::unexpected(std::move(enabled).error());
  auto prefs = args.optional<json::Value>("prefs");
  if (!prefs) return std::unexpected(std::move(prefs).error());
  json::Value::Object change;
  change.push_back({"channel", json::Value(std::move(*channel))});
  // The test is for presence, not for the value: enabled=false still adds "enabled": false, while
  // a missing argument adds no field at all.
  if (*enabled) change.push_back({"enabled", json::Value(**enabled)});
  if (*prefs) change.push_back({"prefs", std::move(**prefs)});
  return json::Value(std::move(change));
}

}  // namespace

net::awaitable<Reply> notify_settings(Call call) {
  co_return answer_account(co_await call.state->session->with_token<OpaqueValue>(
      [](const CabinetApi& api, Secret token) { return api.notifications(std::move(token)); }));
}

net::awaitable<Reply> notify_update(Call call) {
  auto change = notification_change(call.arguments());
  if (!change) co_return std::unexpected(std::move(change).error());
  // The lambda borrows change, which lives in this coroutine's frame until the await ends. It is
  // not moved out, so the lambda still has it if called again.
  co_return answer_account(co_await call.state->session->with_token<OpaqueValue>(
      [&change](const CabinetApi& api, Secret token) {
        return api.update_notifications(std::move(token), *change);
      }));
}

net::awaitable<Reply> notify_telegram_link(Call call) {
  co_return answer_account(co_await call.state->session->with_token<OpaqueValue>(
      [](const CabinetApi& api, Secret token) { return api.link_telegram(std::move(token)); }));
}

net::awaitable<Reply> app_update_check(Call call) {
  auto release = co_await call.state->session->with_token<std::optional<cabinet::TerminalRelease>>(
      [](const CabinetApi& api, Secret token) { return api.latest_release(std::move(token)); });
  // A failed lookup is rejected, which keeps it apart from the empty answer for no update.
  if (!release) co_return reject(release.error());
  co_return resolve(update_of(std::move(*release)));
}

}  // namespace talvor::backend::commands
