/*
 * Signs the user in and out of the account, reports the session's state and sets the language.
 * Sign-in takes two commands: login_start begins a device flow, then login_poll is called with the
 * device code and answers with an outcome until one is final. An approved poll hands its tokens to
 * the session. session_status is mostly read from the store, but may ask the site once for the
 * account's language and keep it there.
 */
#include "talvor/backend/commands/sign_in.hpp"

#include <variant>

#include "talvor/backend/account_command.hpp"
#include "talvor/backend/logging.hpp"

namespace talvor::backend::commands {

// Says what is stored on this device; neither flag proves that the site or the server can be
// reached.
struct SessionStatus {
  bool logged_in = false;
  bool vps_connected = false;
  std::optional<std::string> vps_host;
  std::optional<std::string> locale;
};

}  // namespace talvor::backend::commands

template <>
struct talvor::json::Record<talvor::backend::commands::SessionStatus> {
  using T = talvor::backend::commands::SessionStatus;
  static constexpr std::string_view name = "SessionStatus";
  static constexpr auto fields =
      std::tuple{required("logged_in", &T::logged_in), required("vps_connected", &T::vps_connected),
                 required("vps_host", &T::vps_host), required("locale", &T::locale)};
};

namespace talvor::backend::commands {

namespace {

constexpr std::string_view log_target = "talvor::backend::commands::sign_in";

using cabinet::OAuthError;
using cabinet::PollOutcome;
using proto::ErrorCode;

// Only the site's slow_down gets its own error code when a sign-in is started; other errors keep
// their own description.
CommandError login_start_error(const OAuthError& error) {
  const auto* server = std::get_if<OAuthError::Server>(&error.kind);
  if (server != nullptr && server->error == "slow_down") {
    return CommandError::make(ErrorCode::LoginRateLimited,
                              std::string(proto::message_of(ErrorCode::LoginRateLimited)));
  }
  return CommandError::from(error);
}

// Builds the JSON text by hand, so "pending" gives {"outcome":"pending"}. The name is not escaped
// and must therefore be a plain word, as the literals passed here are.
std::string outcome(std::string_view name) {
  return R"({"outcome":")" + std::string(name) + R"("})";
}

// A failed poll is still an answer with an outcome, not a rejection, so the caller reads it in the
// same way as the others.
std::string failed(const CommandError& error) {
  return R"({"outcome":"failed","error":)" + json::to_text(error) + "}";
}

// Every answer of the site is an outcome; only the approved one does more.
struct PollAnswer {
  Session& session;

  net::awaitable<Reply> operator()(PollOutcome::Approved approved) const {
    // "approved" is answered only after the session has adopted the tokens. If that fails the
    // command is rejected, so the user is not told of a sign-in that did not take hold.
    auto adopted = co_await session.adopt(std::move(approved.tokens));
    if (!adopted) co_return reject(adopted.error());
    co_return outcome("approved");
  }
  net::awaitable<Reply> operator()(const PollOutcome::Pending&) const {
    co_return outcome("pending");
  }
  net::awaitable<Reply> operator()(const PollOutcome::SlowDown&) const {
    co_return outcome("slow_down");
  }
  net::awaitable<Reply> operator()(const PollOutcome::Denied&) const {
    co_return outcome("denied");
  }
  // A device code the site no longer knows has run out as far as the user can tell.
  net::awaitable<Reply> operator()(const PollOutcome::Expired&) const {
    co_return outcome("expired");
  }
  net::awaitable<Reply> operator()(const PollOutcome::InvalidGrant&) const {
    co_return outcome("expired");
  }
  // Carries the limit and the active devices along, so that the interface can show which devices
  // use up the places.
  net::awaitable<Reply> operator()(const PollOutcome::DeviceLimit& limit) const {
    co_return R"({"outcome":"device_limit","limit":)" + std::to_string(limit.body.limit) +
        R"(,"devices":)" + json::to_text(limit.body.active_devices) + "}";
  }
  net::awaitable<Reply> operator()(const PollOutcome::Other& other) const {
    co_return failed(CommandError::from(
        proto::Refusal(ErrorCode::CabinetSiteError, "сайт вернул: " + other.error)
            .with("code", other.error)));
  }
};

// A failed read counts as no secret, so a status can still be given when the store cannot be read.
bool holds_secret(Store& store, Slot slot) {
  const auto read = store.secret(slot);
  return read && read->has_value();
}

bool blank(std::string_view text) {
  return cabinet::trim_unicode_space(text).empty();
}

}  // namespace

net::awaitable<Reply> login_start(Call call) {
  const Session& session = *call.state->session;
  cabinet::DeviceIdentity device = cabinet::local_device_identity();
  auto started = co_await session.oauth().start_device_flow(std::move(device.device_name),
                                                            std::move(device.device_platform));
  if (!started) co_return reject(login_start_error(started.error()));
  co_return resolve(*started);
}

net::awaitable<Reply> login_poll(Call call) {
  auto device_code = call.arguments().required<Secret>("deviceCode");
  if (!device_code) co_return std::unexpected(std::move(device_code).error());
  Session& session = *call.state->session;
  auto polled = co_await session.oauth().poll(std::move(*device_code));
  if (!polled) co_return failed(CommandError::from(polled.error()));
  co_return co_await std::visit(PollAnswer{session}, std::move(polled->kind));
}

net::awaitable<Reply> logout(Call call) {
  // The session signs out first; if that fails, the stored language is left alone.
  if (auto out = co_await call.state->session->logout(); !out) co_return reject(out.error());
  // A status read during the sign-out may have written the account's language back.
  Store& store = *call.state->store;
  // The store is written only when there is a language to clear.
  if (store.load().cabinet_locale) {
    auto cleared = store.update([](Settings& s) { s.cabinet_locale.reset(); });
    if (!cleared) co_return reject(cleared.error());
  }
  co_return resolve_null();
}

net::awaitable<Reply> session_status(Call call) {
  Store& store = *call.state->store;
  Settings settings = store.load();
  SessionStatus status;
  // Judged by the stored refresh token alone, without asking the site.
  status.logged_in = holds_secret(store, Slot::CabinetRefreshToken);

  if (status.logged_in && !settings.cabinet_locale) {
    // The account's own language, learned once; any failure leaves it unknown.
    auto me = co_await call.state->session->with_token<cabinet::UserInfo>(
        [](const CabinetApi& api, Secret token) { return api.me(std::move(token)); });
    // A blank language is treated as none and not stored; otherwise it would count as known and
    // the site would not be asked again.
    if (me && me->locale && !blank(*me->locale)) {
      // Set in the local copy too, so this answer shows the language even when saving it fails.
      settings.cabinet_locale = me->locale;
      auto saved = store.update([&](Settings& s) { s.cabinet_locale = me->locale; });
      if (!saved) {
        log::warn(log_target, "settings: cabinet locale not saved",
                  {{"error", saved.error().text()}});
      }
    }
  }

  // Both halves are needed: a server record without its token cannot be used. The host below is
  // given even when the token is missing.
  status.vps_connected = settings.vps && holds_secret(store, Slot::DaemonPairingToken);
  if (settings.vps) status.vps_host = settings.vps->host;
  status.locale = settings.cabinet_locale;
  co_return resolve(status);
}

net::awaitable<Reply> set_locale(Call call) {
  const Args args = call.arguments();
  auto tag = args.optional<std::string>("tag");
  if (!tag) co_return std::unexpected(std::move(tag).error());
  // A tag that could not travel as a header value is refused, not sent.
  if (auto set = call.state->session->api().set_locale(*tag); !set) {
    co_return std::unexpected(args.invalid("tag", set.error()));
  }
  co_return resolve_null();
}

}  // namespace talvor::backend::commands
