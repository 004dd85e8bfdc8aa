// The sign-in and session commands through the invoke handler, against the
// stand-in site over TLS.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "account_fixture.hpp"

namespace talvor::backend::test_support {
namespace {

using test_support::PrintTo;

using namespace std::chrono_literals;

class SignIn : public AccountTest {
 public:
  // login_start's reply, read back; its codes are remembered as secrets.
  cabinet::DeviceCodeResponse start() {
    const Answer started = call("login_start");
    // GoogleTest's ASSERT macros need a function that returns void, so this helper throws; the
    // framework reports the exception as a failure of the test.
    if (!started.resolved) throw std::runtime_error(started.json);
    auto code = json::from_text<cabinet::DeviceCodeResponse>(started.json);
    if (!code) throw std::runtime_error(code.error().message);
    remember_secret(code->device_code.reveal());
    return *code;
  }

  // Public, like the rest of the class, because the functions in the table rows call it from
  // outside the fixture.
  Answer poll(const cabinet::DeviceCodeResponse& code) {
    // json::to_text already puts quotes around the code, so none are added here.
    return call("login_poll", R"({"deviceCode":)" + json::to_text(code.device_code) + "}");
  }
};

TEST_F(SignIn, StartSendsTheDeviceAndAnswersTheSiteRecord) {
  // A language is set first so that its absence from the sign-in request, checked below, means
  // something.
  ASSERT_EQ(call("set_locale", R"({"tag":"en-US"})"), (Answer{true, "null"}));
  // Empties the site's record, so the count of one below covers login_start alone.
  site_.clear_requests();
  const auto code = start();

  EXPECT_FALSE(code.user_code.empty());
  // The user is sent to this address, and an http one is refused; see the plain_link_is_refused
  // row.
  EXPECT_TRUE(code.verification_uri.starts_with("https://"));
  EXPECT_EQ(code.interval, 5u);
  EXPECT_EQ(code.expires_in, 900u);
  const auto seen = site_.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/oauth/device/code");
  EXPECT_TRUE(seen[0].body.starts_with("client_id=ostel-talvor&device_name="));
  EXPECT_NE(seen[0].body.find("&device_platform="), std::string::npos);
  EXPECT_EQ(seen[0].accept, "application/json");
  EXPECT_FALSE(seen[0].accept_language);  // sign-in requests never carry the language
  EXPECT_FALSE(seen[0].bearer);
}

struct StartFailure {
  const char* name;
  standin::Fault fault;
  const char* code;
};

// SignIn already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second copy of that base. The suites below do the same.
class StartFails : public SignIn, public testing::WithParamInterface<StartFailure> {};

TEST_P(StartFails, WithTheCommandError) {
  // Planted before the call, because the fault has to answer the very first request.
  site_.fault(GetParam().fault);
  const Answer a = call("login_start");
  EXPECT_FALSE(a.resolved);
  EXPECT_EQ(json::from_text<CommandError>(a.json)->code, GetParam().code) << a.json;
  // A start that fails must leave no refresh token behind.
  EXPECT_FALSE(keychain_->peek(Slot::CabinetRefreshToken));
}

// The error word decides, not just the status: slow_down gets a code of its own, while
// device_limit at this stage is an ordinary OAuth failure and lists no devices. In the plain link
// row the status is 200 and one of the two addresses is https, yet the single http address is
// enough to refuse the answer.
INSTANTIATE_TEST_SUITE_P(
    SignIn, StartFails,
    testing::Values(
        StartFailure{"slow_down_is_rate_limited",
                     {.method = "POST",
                      .path = "/oauth/device/code",
                      .status = 429,
                      .body = R"({"error":"slow_down"})"},
                     "login_rate_limited"},
        StartFailure{"device_limit_is_an_oauth_failure",
                     {.method = "POST",
                      .path = "/oauth/device/code",
                      .status = 409,
                      .body = R"({"error":"device_limit","limit":2,"active_devices":[]})"},
                     "cabinet_oauth"},
        StartFailure{"plain_link_is_refused",
                     {.method = "POST",
                      .path = "/oauth/device/code",
                      .status = 200,
                      .body = R"({"device_code":"dc","user_code":"U","verification_uri":)"
                              R"("http://x.test/d","verification_uri_complete":)"
                              R"("https://x.test/d?c=U","interval":5,"expires_in":900})"},
                     "cabinet_oauth"},
        StartFailure{"dropped_connection_is_unreachable",
                     {.method = "POST", .path = "/oauth/device/code", .delivery = "drop"},
                     "cabinet_unreachable"}),
    [](const auto& p) { return std::string(p.param.name); });

// Compares the complete JSON, so it also shows that an error without parameters carries no params
// key at all.
TEST(LoginRateLimited, HasTheCatalogueMessage) {
  EXPECT_EQ(json::to_text(CommandError::make(
                proto::ErrorCode::LoginRateLimited,
                std::string(proto::message_of(proto::ErrorCode::LoginRateLimited)))),
            R"({"code":"login_rate_limited","message":"Слишком много начатых входов с этого )"
            R"(адреса. Незавершённые попытки освобождают место сами — подождите до 10 минут и )"
            R"(повторите."})");
}

// Each answer of the token request as an outcome of login_poll (the answer,
// or its beginning where it ends in the client's own texts).
struct PollCase {
  const char* name;
  // Runs after start and before the poll that is checked, with the code that start returned.
  std::function<void(SignIn&, const cabinet::DeviceCodeResponse&)> arrange;
  // Compared as a prefix, so a row may stop before text that comes from a parser or the network
  // layer.
  const char* answer;
};

class Poll : public SignIn, public testing::WithParamInterface<PollCase> {};

TEST_P(Poll, AnswersTheOutcome) {
  const auto code = start();
  GetParam().arrange(*this, code);
  const Answer a = poll(code);
  // Even a failed outcome resolves: the failure is described inside the answer, and the command
  // itself is not rejected.
  EXPECT_TRUE(a.resolved);
  EXPECT_TRUE(a.json.starts_with(GetParam().answer)) << a.json;
  // None of these outcomes is an approval, so the keychain must still have no refresh token.
  EXPECT_FALSE(keychain_->peek(Slot::CabinetRefreshToken));
}

// For rows where the poll follows start directly.
void nothing(SignIn&, const cabinet::DeviceCodeResponse&) {}

// The slow_down row polls once while arranging, so the checked poll comes at once after it, well
// inside the 5 second interval. The expiry row moves the site's clock 901 seconds, one past the
// 900 that the code lives.
INSTANTIATE_TEST_SUITE_P(
    SignIn, Poll,
    testing::Values(
        PollCase{"pending", nothing, R"({"outcome":"pending"})"},
        PollCase{"slow_down_when_polled_too_soon",
                 [](SignIn& s, const auto& code) { (void)s.poll(code); },
                 R"({"outcome":"slow_down"})"},
        PollCase{"denied",
                 [](SignIn& s, const auto& code) { s.site_.device(code.user_code, "deny"); },
                 R"({"outcome":"denied"})"},
        PollCase{"expired_after_the_lifetime",
                 [](SignIn& s, const auto&) { s.site_.advance_clock(901s); },
                 R"({"outcome":"expired"})"},
        PollCase{"a_code_already_used_is_expired",
                 [](SignIn& s, const auto& code) {
                   // The code is approved, so without the fault below this poll would succeed.
                   s.site_.device(code.user_code, "approve");
                   // The site's invalid_grant is reported as expired, the same outcome as a code
                   // that ran out of time.
                   s.site_.fault({.method = "POST",
                                  .path = "/oauth/token",
                                  .status = 400,
                                  .body = R"({"error":"invalid_grant"})"});
                 },
                 R"({"outcome":"expired"})"},
        PollCase{"device_limit_lists_the_devices",
                 [](SignIn& s, const auto& code) {
                   // The first device has no last_seen_at, and the answer shows it as null; the
                   // second keeps its time unchanged. active_devices is renamed to devices on the
                   // way.
                   s.site_.fault({.method = "POST",
                                  .path = "/oauth/token",
                                  .status = 409,
                                  .body = R"({"error":"device_limit","limit":2,"active_devices":)"
                                          R"([{"id":7,"name":"mac"},{"id":9,"name":"pc",)"
                                          R"("last_seen_at":"2026-12-01T08:00:00Z"}]})"});
                   (void)code;
                 },
                 R"({"outcome":"device_limit","limit":2,"devices":[{"id":7,"name":"mac",)"
                 R"("last_seen_at":null},{"id":9,"name":"pc","last_seen_at":)"
                 R"("2026-12-01T08:00:00Z"}]})"},
        PollCase{"another_error_word_is_a_site_error",
                 [](SignIn& s, const auto&) {
                   // A word the client has no outcome for is passed on unchanged, both in params
                   // and at the end of the message.
                   s.site_.fault({.method = "POST",
                                  .path = "/oauth/token",
                                  .status = 400,
                                  .body = R"({"error":"server_melted"})"});
                 },
                 R"({"outcome":"failed","error":{"code":"cabinet_site_error","params":)"
                 R"({"code":"server_melted"},"message":"сайт вернул: server_melted"}})"},
        PollCase{"an_unreadable_409_fails",
                 [](SignIn& s, const auto&) {
                   // A 409 is read as a device list. This body is HTML, so reading fails, and the
                   // expected text ends just before the reader's own description of the problem.
                   s.site_.fault({.method = "POST",
                                  .path = "/oauth/token",
                                  .status = 409,
                                  .body = "<html>",
                                  .content_type = "text/html"});
                 },
                 R"({"outcome":"failed","error":{"code":"cabinet_oauth","params":{"detail":)"
                 R"("неожиданный ответ сайта: device_limit body: )"},
        PollCase{"no_connection_fails_as_unreachable",
                 [](SignIn& s, const auto&) {
                   // The site drops the connection instead of answering. The expected text stops
                   // at params, since the detail depends on the network layer.
                   s.site_.fault({.method = "POST", .path = "/oauth/token", .delivery = "drop"});
                 },
                 R"({"outcome":"failed","error":{"code":"cabinet_unreachable","params":)"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SignIn, ApprovedStoresTheRefreshTokenAndHoldsThePair) {
  const auto code = start();
  site_.device(code.user_code, "approve");
  EXPECT_EQ(poll(code), (Answer{true, R"({"outcome":"approved"})"}));
  // Has to hold before the next line dereferences the optional.
  ASSERT_TRUE(keychain_->peek(Slot::CabinetRefreshToken));
  remember_secret(*keychain_->peek(Slot::CabinetRefreshToken));

  // Forgets the token request made by the poll, so that the count below sees only what
  // session_status causes.
  site_.clear_requests();
  const Answer status = call("session_status");
  EXPECT_EQ(status, (Answer{true, R"({"logged_in":true,"vps_connected":false,"vps_host":null,)"
                                  R"("locale":"ru"})"}));
  // A count of zero shows that the access token from the approval was still in memory and no
  // refresh was needed. The locale in the answer came from the site with that token.
  EXPECT_EQ(seen("POST", "/oauth/token"), 0);  // the held pair served
}

TEST_F(SignIn, ApprovedButUnstorableRejectsAndStaysSignedOut) {
  const auto code = start();
  site_.device(code.user_code, "approve");
  // Only storing is refused, so the site approves and hands out tokens but the refresh token
  // cannot be kept.
  keychain_->refuse(MemoryKeychain::Operation::Set, "locked collection");
  const Answer a = poll(code);
  // Unlike the failed outcomes above, this rejects the command.
  EXPECT_FALSE(a.resolved);
  EXPECT_EQ(json::from_text<CommandError>(a.json)->code, "client_internal");
  // The tokens must not stay in memory either: a session that could not be stored counts as no
  // session, and logged_in is false.
  EXPECT_EQ(call("session_status"),
            (Answer{true, R"({"logged_in":false,"vps_connected":false,"vps_host":null,)"
                          R"("locale":null})"}));
}

TEST_F(SignIn, LogoutWipesEverythingAndAnswersNull) {
  // From here down to the daemon token, the test fills the session, the settings and the pairing
  // slot, so that each has something for logout to remove.
  signed_in_idle();
  Settings settings;
  settings.vps = VpsRecord{"203.0.113.5", 22, 8443, "", "ab", ""};
  settings.cabinet_locale = "ru";
  ASSERT_TRUE(store_->save(settings));
  keychain_->put(Slot::DaemonPairingToken, "daemon-token");

  EXPECT_EQ(call("logout"), (Answer{true, "null"}));
  // Walks all slots, so the daemon's pairing token has to go as well and not just the refresh
  // token of the account.
  for (Slot slot : all_slots) EXPECT_FALSE(keychain_->peek(slot));
  // Both the server record and the language are gone; the store reads as default settings.
  EXPECT_EQ(store_->load(), Settings{});
  // The site is told exactly once, so logout is more than a local clean-up.
  EXPECT_EQ(seen("POST", "/oauth/revoke"), 1);
}

// What session_status reports from the keychain, the settings and, once, the account.
struct StatusCase {
  const char* name;
  std::function<void(SignIn&)> arrange;
  const char* answer;
  // The language the store holds after the call, checked apart from the answer because
  // session_status also saves what it learns.
  std::optional<std::string> stored_locale;
};

class Status : public SignIn, public testing::WithParamInterface<StatusCase> {};

TEST_P(Status, Reports) {
  GetParam().arrange(*this);
  EXPECT_EQ(call("session_status"), (Answer{true, GetParam().answer}));
  // Read after the command, since the command itself may have written it.
  EXPECT_EQ(store_->load().cabinet_locale, GetParam().stored_locale);
}

// Saves a server record but no pairing token, the state in which a host is known but not
// connected.
void server_without_token(SignIn& s) {
  Settings settings;
  settings.vps = VpsRecord{"vps.example.test", 22, 8443, "", "ab", ""};
  ASSERT_TRUE(s.store_->save(settings));
}

// The two sessions are independent: logged_in follows the account and vps_connected the server. A
// server counts as connected only with both its record and its token, but vps_host is reported
// from the record alone.
INSTANTIATE_TEST_SUITE_P(
    SignIn, Status,
    testing::Values(
        StatusCase{"signed_out", [](SignIn&) {},
                   R"({"logged_in":false,"vps_connected":false,"vps_host":null,"locale":null})",
                   std::nullopt},
        StatusCase{"signed_in_learns_the_account_language", [](SignIn& s) { s.signed_in_idle(); },
                   R"({"logged_in":true,"vps_connected":false,"vps_host":null,"locale":"ru"})",
                   "ru"},
        StatusCase{"site_failure_is_ignored",
                   [](SignIn& s) {
                     s.signed_in_idle();
                     // A 500 from the account request does not sign the user out. The language
                     // just stays null and is not stored.
                     s.site_.fault({.method = "GET", .path = "/api/v1/me", .status = 500});
                   },
                   R"({"logged_in":true,"vps_connected":false,"vps_host":null,"locale":null})",
                   std::nullopt},
        StatusCase{"blank_account_language_stays_unknown",
                   [](SignIn& s) {
                     s.signed_in_idle();
                     // Two spaces count as no language, so nothing is stored and the answer has
                     // null.
                     s.site_.fault({.method = "GET",
                                    .path = "/api/v1/me",
                                    .status = 200,
                                    .body = R"({"id":1,"locale":"  "})"});
                   },
                   R"({"logged_in":true,"vps_connected":false,"vps_host":null,"locale":null})",
                   std::nullopt},
        StatusCase{"a_leading_space_is_kept",
                   [](SignIn& s) {
                     s.signed_in_idle();
                     // Blank text is ignored, but other text is not trimmed: " en" is answered and
                     // stored with its space.
                     s.site_.fault({.method = "GET",
                                    .path = "/api/v1/me",
                                    .status = 200,
                                    .body = R"({"id":1,"locale":" en"})"});
                   },
                   R"({"logged_in":true,"vps_connected":false,"vps_host":null,"locale":" en"})",
                   " en"},
        StatusCase{"server_record_without_its_token", server_without_token,
                   R"({"logged_in":false,"vps_connected":false,"vps_host":"vps.example.test",)"
                   R"("locale":null})",
                   std::nullopt},
        StatusCase{"server_with_its_token",
                   [](SignIn& s) {
                     server_without_token(s);
                     // The token is the one difference from the row above, and it turns
                     // vps_connected to true.
                     s.keychain_->put(Slot::DaemonPairingToken, "daemon-token");
                   },
                   R"({"logged_in":false,"vps_connected":true,"vps_host":"vps.example.test",)"
                   R"("locale":null})",
                   std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

// The language tag travels as a header value: one with a control character
// other than tab is refused as a bad argument and never sent.
struct TagCase {
  const char* name;
  const char* tag_json;
  bool accepted;
  // The Accept-Language value of the next account request; empty means the header is left out.
  std::optional<std::string> sent;
};

class Locale : public SignIn, public testing::WithParamInterface<TagCase> {};

TEST_P(Locale, IsSentOrRefused) {
  const auto& c = GetParam();
  signed_in_idle();
  // A known value comes first, so a refused tag shows as "de" still being sent and a cleared one
  // as no header at all.
  ASSERT_EQ(call("set_locale", R"({"tag":"de"})"), (Answer{true, "null"}));
  const Answer a = call("set_locale", std::string(R"({"tag":)") + c.tag_json + "}");
  EXPECT_EQ(a.resolved, c.accepted) << a.json;
  if (!c.accepted) {
    // Bad arguments are rejected with a plain JSON string and not a CommandError object, hence the
    // quote at the start.
    EXPECT_TRUE(a.json.starts_with(R"("invalid args `tag` for command `set_locale`: )")) << a.json;
  }
  site_.clear_requests();
  ASSERT_TRUE(call("session_status").resolved);  // asks the site for the account's language
  // Also guarantees that the list of requests is not empty before back is used below.
  ASSERT_EQ(seen("GET", "/api/v1/me"), 1);
  EXPECT_EQ(site_.requests().back().accept_language, c.sent);
}

// Spaces at the ends are trimmed, and a tag of nothing but spaces works like null and clears the
// language. A tab inside is kept. Carriage return and line feed are refused because they would end
// the header line, and the zero and delete characters are refused with them.
INSTANTIATE_TEST_SUITE_P(SignIn, Locale,
                         testing::Values(TagCase{"plain", R"("en-US")", true, "en-US"},
                                         TagCase{"trimmed", R"("  ru-RU ")", true, "ru-RU"},
                                         TagCase{"inner_tab", R"("en\tUS")", true, "en\tUS"},
                                         TagCase{"spaces_only", R"("   ")", true, std::nullopt},
                                         TagCase{"null", "null", true, std::nullopt},
                                         TagCase{"carriage_return", R"("en\rX")", false, "de"},
                                         TagCase{"line_feed", R"("en\nX-Evil: 1")", false, "de"},
                                         TagCase{"nul", R"("en\u0000")", false, "de"},
                                         TagCase{"del", R"("en\u007f")", false, "de"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace talvor::backend::test_support
