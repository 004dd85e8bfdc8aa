// The device flow, refresh and revocation against the stand-in site over TLS,
// and how each kind of reply becomes an outcome or an OAuthError.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <variant>

#include "standin.hpp"
#include "talvor/cabinet/api.hpp"
#include "talvor/cabinet/link.hpp"
#include "talvor/cabinet/oauth.hpp"

namespace cabinet = talvor::cabinet;
using standin::run;

namespace {

// Each TEST_F gets a fixture of its own, so the site's clock, scripted faults, device limit and
// request log start fresh and one test can't disturb the next.
class OAuth : public testing::Test {
 protected:
  OAuth() : oauth(*cabinet::OAuthClient::build(site.origin(), site.settings())) {}

  // Starts a device flow and returns its device and user codes.
  cabinet::DeviceCodeResponse start() {
    auto code = run(oauth.start_device_flow("studio", "Linux x86_64"));
    // The streamed error text is evaluated just when the check fails, so error() isn't asked for
    // on success. EXPECT is used because gtest's ASSERT macros return without a value and don't
    // compile in a function that returns one.
    EXPECT_TRUE(code.has_value()) << code.error().display();
    return *code;
  }

  // Denial, expiry, slow_down and the device limit come back here as values for the test to
  // inspect; an OAuthError fails the test. Cases that expect an error from poll call oauth.poll
  // directly, as OAuthFaults does.
  cabinet::PollOutcome poll(const cabinet::Secret& device_code) {
    auto outcome = run(oauth.poll(device_code));
    EXPECT_TRUE(outcome.has_value()) << outcome.error().display();
    return *outcome;
  }

  // Must stay declared before oauth: members are initialised in declaration order, and building
  // the client reads the site's origin and settings.
  standin::StandIn site;
  cabinet::OAuthClient oauth;
};

// Tells which alternative a poll ended in without reading its payload; a test that needs the
// tokens or the limit body follows it with std::get.
template <class V>
bool is(const cabinet::PollOutcome& o) {
  return std::holds_alternative<V>(o.kind);
}

TEST_F(OAuth, DeviceFlowFromCodeToTokens) {
  const auto code = start();
  EXPECT_EQ(code.verification_uri, site.origin() + "/device");
  EXPECT_EQ(code.verification_uri_complete, site.origin() + "/device?user_code=" + code.user_code);
  EXPECT_EQ(code.interval, 5u);

  // This first poll comes before the approval, so it is Pending, and it also starts the pacing
  // that the next poll has to respect.
  EXPECT_TRUE(is<cabinet::PollOutcome::Pending>(poll(code.device_code)));
  site.device(code.user_code, "approve");
  // Moves the site's clock by the full 5 s interval. Without this step the second poll would come
  // too soon after the first and be told to slow down.
  site.advance_clock(std::chrono::seconds(code.interval));
  const auto approved = poll(code.device_code);
  // A fatal check, because std::get on the next line throws if the outcome holds another
  // alternative.
  ASSERT_TRUE(is<cabinet::PollOutcome::Approved>(approved));
  const auto& tokens = std::get<cabinet::PollOutcome::Approved>(approved.kind).tokens;
  EXPECT_EQ(tokens.token_type, "Bearer");
  EXPECT_FALSE(tokens.access_token.empty());

  // The tokens sign the REST client in; the device code is spent.
  auto api = *cabinet::CabinetApi::build(site.origin(), site.settings());
  // A call through a second client shows that the site accepts the access token, which a check for
  // non-empty text can't.
  const auto me = run(api.me(tokens.access_token));
  ASSERT_TRUE(me.has_value()) << me.error().display();
  EXPECT_EQ(me->id, 1);
  EXPECT_TRUE(is<cabinet::PollOutcome::InvalidGrant>(poll(code.device_code)));
  // The session list is searched as raw JSON text, so this needs name directly followed by
  // platform with no spaces. Both values are the ones start() sent when it asked for the code.
  EXPECT_NE(site.sessions().find(R"("name":"studio","platform":"Linux x86_64")"),
            std::string::npos);

  // Every request is a form POST that carries no bearer token and no language.
  const auto seen = site.requests();
  // Entries 0 to 2 are indexed below, so a shorter log has to stop the test here. They are the
  // code request and the two polls around the approval; the log holds later requests too, hence
  // "at least".
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0].target, "/oauth/device/code");
  // Form encoding turns the space in "Linux x86_64" into a plus sign. The order of the fields is
  // part of the comparison.
  EXPECT_EQ(seen[0].body, "client_id=ostel-talvor&device_name=studio&device_platform=Linux+x86_64");
  EXPECT_EQ(seen[1].target, "/oauth/token");
  // The colons of the grant type are sent as %3A. The device code is appended as reveal() gives
  // it, so the comparison relies on a code whose characters form encoding leaves unchanged.
  EXPECT_EQ(
      seen[1].body,
      "client_id=ostel-talvor&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code"
      "&device_code=" +
          code.device_code.reveal());
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].method, "POST");
    EXPECT_FALSE(seen[i].bearer);
    EXPECT_EQ(seen[i].accept, "application/json");
    EXPECT_EQ(seen[i].accept_language, std::nullopt);
    EXPECT_EQ(seen[i].content_type, "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[i].user_agent, "OSTEL-Talvor/1.6.1");
  }
}

// Runs three flows on one site. Each is steered by its own user code, so the denial and the expiry
// of the first two leave the third free to finish.
TEST_F(OAuth, DeniedExpiredAndSlowDownEndOrPaceTheFlow) {
  const auto denied = start();
  site.device(denied.user_code, "deny");
  EXPECT_TRUE(is<cabinet::PollOutcome::Denied>(poll(denied.device_code)));

  const auto expired = start();
  site.device(expired.user_code, "expire");
  EXPECT_TRUE(is<cabinet::PollOutcome::Expired>(poll(expired.device_code)));

  // slow_down answers one poll and lengthens the interval by 5 s; the flow
  // then carries on to tokens at the new pace.
  const auto slowed = start();
  site.device(slowed.user_code, "slow_down");
  // This is the first poll of the code, so the slow_down comes from the scripted answer and not
  // from polling too soon.
  EXPECT_TRUE(is<cabinet::PollOutcome::SlowDown>(poll(slowed.device_code)));
  // Worked out here because slowed keeps the interval it was issued with: 5 + 5 gives 10 s, and
  // the clock moves by that much before each remaining poll.
  const auto slower = std::chrono::seconds(slowed.interval + 5);
  site.advance_clock(slower);
  EXPECT_TRUE(is<cabinet::PollOutcome::Pending>(poll(slowed.device_code)));
  site.device(slowed.user_code, "approve");
  site.advance_clock(slower);
  EXPECT_TRUE(is<cabinet::PollOutcome::Approved>(poll(slowed.device_code)));

  // A code the site doesn't know gets the same outcome as one already exchanged for tokens, so a
  // caller can't tell the two apart from InvalidGrant.
  EXPECT_TRUE(is<cabinet::PollOutcome::InvalidGrant>(poll(cabinet::Secret("no-such-code"))));
}

// The site paces polls as RFC 8628 asks: one sooner than the interval after
// the poll before is told to slow down, and each slow_down makes the interval
// 5 s longer for every later poll.
TEST_F(OAuth, PollsSoonerThanTheIntervalAreToldToSlowDown) {
  using std::chrono::seconds;
  // Counted from the first poll, the polls fall at 0, 2, 8, 23 and 38 s. The interval is 5 s at
  // the start, 10 s after the poll at 2 s and 15 s after the poll at 8 s, so the polls at 23 s and
  // 38 s are on time.
  const auto code = start();
  // The steps of 2, 6 and 15 s below are worked out from a starting interval of 5 s, so any other
  // value makes the rest of the test meaningless.
  ASSERT_EQ(code.interval, 5u);
  EXPECT_TRUE(is<cabinet::PollOutcome::Pending>(poll(code.device_code)));
  site.advance_clock(seconds(2));
  EXPECT_TRUE(is<cabinet::PollOutcome::SlowDown>(poll(code.device_code)));  // now 10 s
  // Six seconds lies between the old interval of 5 s and the new one of 10 s, so this poll shows
  // whether the site really kept the longer interval.
  site.advance_clock(seconds(6));
  EXPECT_TRUE(is<cabinet::PollOutcome::SlowDown>(poll(code.device_code)))
      << "6 s would have been enough before the first slow_down";  // now 15 s
  site.advance_clock(seconds(15));
  EXPECT_TRUE(is<cabinet::PollOutcome::Pending>(poll(code.device_code)));
  site.device(code.user_code, "approve");
  site.advance_clock(seconds(15));
  EXPECT_TRUE(is<cabinet::PollOutcome::Approved>(poll(code.device_code)));
  // A spent code has its final answer, however soon it is asked again.
  EXPECT_TRUE(is<cabinet::PollOutcome::InvalidGrant>(poll(code.device_code)));
}

// A device code lives for its expires_in: after that every poll answers
// expired_token, whether or not the user approved it in time.
TEST_F(OAuth, CodesRunOutAfterTheirLifetime) {
  // Both codes are issued before the clock is moved, so they reach the end of their lifetimes
  // practically together and one set of clock steps serves both.
  const auto waiting = start();
  const auto approved = start();
  // Approved but deliberately not polled until its lifetime is over, so the last check shows that
  // an approval alone doesn't keep a code alive.
  site.device(approved.user_code, "approve");
  // The site's clock also runs on its own meanwhile: a minute's margin.
  site.advance_clock(std::chrono::seconds(waiting.expires_in) - std::chrono::minutes(1));
  EXPECT_TRUE(is<cabinet::PollOutcome::Pending>(poll(waiting.device_code)));
  // The two steps add up to expires_in: first the lifetime less a minute, then that minute. Time
  // that really passes during the test only adds to the sum.
  site.advance_clock(std::chrono::minutes(1));
  EXPECT_TRUE(is<cabinet::PollOutcome::Expired>(poll(waiting.device_code)));
  EXPECT_TRUE(is<cabinet::PollOutcome::Expired>(poll(approved.device_code)));
}

TEST_F(OAuth, DeviceLimitIsAnOutcomeOfPollButAnErrorOfRefresh) {
  // With room for one device, sign_in takes the only place, so the approved second flow is refused
  // at its poll. The active device listed in that refusal is the one sign_in created.
  site.device_limit(1);
  const auto first = site.sign_in(oauth);
  const auto second = start();
  site.device(second.user_code, "approve");
  const auto limited = poll(second.device_code);
  ASSERT_TRUE(is<cabinet::PollOutcome::DeviceLimit>(limited));
  const auto& body = std::get<cabinet::PollOutcome::DeviceLimit>(limited.kind).body;
  EXPECT_EQ(body.limit, 1u);
  ASSERT_EQ(body.active_devices.size(), 1u);
  EXPECT_EQ(body.active_devices[0].name, "test-device");

  // The reply says limit 3 while the site itself is set to 1, so the 3 in the message must come
  // from the body. Its error name is "too_many" and not "device_limit", which shows that refresh
  // recognises the limit without relying on that name.
  site.fault({.method = "POST",
              .path = "/oauth/token",
              .status = 409,
              .body = R"({"error":"too_many","limit":3,"active_devices":[]})"});
  const auto refreshed = run(oauth.refresh(first.refresh_token));
  ASSERT_FALSE(refreshed.has_value());
  EXPECT_EQ(refreshed.error().display(), "достигнут лимит устройств (3)");
}

TEST_F(OAuth, RefreshRotatesTheTokens) {
  const auto tokens = site.sign_in(oauth);
  auto api = *cabinet::CabinetApi::build(site.origin(), site.settings());
  // Ends the access token but leaves the refresh token usable, the state in which a client has to
  // refresh.
  site.expire_access_tokens();
  const auto stale = run(api.me(tokens.access_token));
  ASSERT_FALSE(stale.has_value());
  EXPECT_TRUE(std::holds_alternative<cabinet::ApiError::Unauthorized>(stale.error().kind));

  const auto fresh = run(oauth.refresh(tokens.refresh_token));
  ASSERT_TRUE(fresh.has_value()) << fresh.error().display();
  // Read straight after the refresh, because back() is the latest request and the api.me call
  // below would take its place.
  EXPECT_EQ(site.requests().back().body,
            "client_id=ostel-talvor&grant_type=refresh_token&refresh_token=" +
                tokens.refresh_token.reveal());
  EXPECT_NE(fresh->refresh_token, tokens.refresh_token);
  EXPECT_EQ(fresh->token_type, "Bearer");  // the site left it out
  EXPECT_TRUE(run(api.me(fresh->access_token)).has_value());

  // The old refresh token was spent by the rotation; its refusal names no token.
  const auto reused = run(oauth.refresh(tokens.refresh_token));
  ASSERT_FALSE(reused.has_value());
  EXPECT_EQ(reused.error().display(),
            "сайт вернул ошибку: invalid_grant — refresh token is not valid");
  // The debug form names the error's kind and its fields, while display() gives the sentence for
  // the user. Both are compared whole, so a change of wording in either shows up here.
  EXPECT_EQ(
      reused.error().debug(),
      R"(Server { error: "invalid_grant", description: Some("refresh token is not valid") })");
  EXPECT_EQ(reused.error().display().find(tokens.refresh_token.reveal()), std::string::npos);
}

TEST_F(OAuth, RevocationSignsTheDeviceOut) {
  const auto tokens = site.sign_in(oauth);
  auto api = *cabinet::CabinetApi::build(site.origin(), site.settings());
  // Hands over the refresh token alone, yet the checks below find the session gone and the access
  // token refused as well as the refresh token.
  ASSERT_TRUE(run(oauth.revoke(tokens.refresh_token)).has_value());
  EXPECT_EQ(site.sessions(), "[]");
  // The body is the token field alone, without the client_id that the other operations send.
  EXPECT_EQ(site.requests().back().body, "token=" + tokens.refresh_token.reveal());
  EXPECT_FALSE(run(api.me(tokens.access_token)).has_value());
  EXPECT_FALSE(run(oauth.refresh(tokens.refresh_token)).has_value());

  // A 204 has no body, and revocation counts it as success just as it does the 200 with unreadable
  // text among the fault cases.
  site.fault({.method = "POST", .path = "/oauth/revoke", .status = 204});
  EXPECT_TRUE(run(oauth.revoke(cabinet::Secret("anything"))).has_value());
}

// What each scripted reply becomes for each operation: an outcome, or an error by its texts.
struct FaultCase {
  // The suite is instantiated without a name generator, so gtest numbers the cases; PrintTo puts
  // this name beside the number in the output.
  const char* name;
  standin::Fault fault;
  enum class Op { Start, Poll, Refresh, Revoke } op;
  std::string expected;  // an outcome's name, or the error's display text (its start for Bad)
  friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

std::string outcome_name(const cabinet::PollOutcome& o) {
  // Indexed by the variant's position, so the order must match the alternatives of
  // PollOutcome::kind. An alternative added or moved there needs the same change here, or cases
  // would be reported under the wrong name.
  static constexpr const char* names[] = {"Pending", "SlowDown",    "Approved",     "Denied",
                                          "Expired", "DeviceLimit", "InvalidGrant", "Other"};
  std::string name = names[o.kind.index()];
  // Other carries the site's error name, and it is added so that a row can check it:
  // invalid_client becomes "Other invalid_client".
  if (const auto* other = std::get_if<cabinet::PollOutcome::Other>(&o.kind)) {
    name += " " + other->error;
  }
  return name;
}

class OAuthFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(OAuthFaults, BecomeOutcomesOrErrors) {
  const auto& c = GetParam();
  standin::StandIn site;
  const auto oauth = *cabinet::OAuthClient::build(site.origin(), site.settings());
  site.fault(c.fault);
  std::string got;
  // Generic because the three operations that use it return different result types. It doesn't
  // look at the success value, so it also serves a result that has none to show.
  auto describe = [&got](const auto& r) { got = r.has_value() ? "success" : r.error().display(); };
  switch (c.op) {
    case FaultCase::Op::Start:
      describe(run(oauth.start_device_flow("d", "p")));
      break;
    // Poll is handled apart because a successful result still has to be told apart by its outcome:
    // an HTTP 400 with slow_down is a success here and reads "SlowDown".
    case FaultCase::Op::Poll: {
      const auto r = run(oauth.poll(cabinet::Secret("code")));
      got = r.has_value() ? outcome_name(*r) : r.error().display();
      break;
    }
    case FaultCase::Op::Refresh:
      describe(run(oauth.refresh(cabinet::Secret("rt_secret_value"))));
      break;
    case FaultCase::Op::Revoke:
      describe(run(oauth.revoke(cabinet::Secret("rt_secret_value"))));
      break;
  }
  // Compared as a prefix, since some messages end in the parser's own text. An empty expected text
  // would match anything, so each row needs a real one.
  EXPECT_TRUE(got.starts_with(c.expected)) << got;
  // The text is the token that refresh and revoke were given, so this fails if one of their
  // messages repeats it.
  EXPECT_EQ(got.find("rt_secret_value"), std::string::npos);
}

using Op = FaultCase::Op;
// Poll and refresh post to the same path, so the rows can give both the same reply and compare how
// each one reads it.
standin::Fault token(int status, std::string body) {
  return {.method = "POST", .path = "/oauth/token", .status = status, .body = std::move(body)};
}

// A device-code reply whose verification pages are the given links.
standin::Fault device_code(const std::string& page, const std::string& complete_page) {
  // The links are pasted into the JSON without escaping, so they must not contain quotes or
  // backslashes.
  return {.method = "POST",
          .path = "/oauth/device/code",
          .status = 200,
          .body = R"({"device_code":"d","user_code":"u","verification_uri":")" + page +
                  R"(","verification_uri_complete":")" + complete_page +
                  R"(","interval":5,"expires_in":9})"};
}

// The same reply can mean different things by operation. slow_down is an outcome of a poll but an
// error when starting a flow, and a 409 with HTML is reported as a bad device_limit body by a poll
// but by its HTTP status by a refresh. A 2xx with an incomplete body fails start, poll and
// refresh, whereas revoke doesn't read the body and succeeds. The dropped connection has no status
// at all and gets the message for a lost link.
INSTANTIATE_TEST_SUITE_P(
    Cases, OAuthFaults,
    testing::Values(
        FaultCase{"device_code_without_complete_uri",
                  {.method = "POST",
                   .path = "/oauth/device/code",
                   .status = 200,
                   .body = R"({"device_code":"d","user_code":"u","verification_uri":"v",)"
                           R"("interval":5,"expires_in":9})"},
                  Op::Start,
                  "неожиданный ответ сайта: device_code body: missing field "
                  "`verification_uri_complete`"},
        FaultCase{"device_code_with_a_plain_http_page",
                  device_code("http://ostel.com/device", "https://ostel.com/device?c=u"), Op::Start,
                  "неожиданный ответ сайта: device_code body: verification_uri is not an https "
                  "address"},
        FaultCase{"device_code_with_a_script_link",
                  device_code("https://ostel.com/device", "javascript:alert(1)"), Op::Start,
                  "неожиданный ответ сайта: device_code body: verification_uri_complete is not "
                  "an https address"},
        FaultCase{"start_answered_slow_down",
                  {.method = "POST",
                   .path = "/oauth/device/code",
                   .status = 400,
                   .body = R"({"error":"slow_down"})"},
                  Op::Start,
                  "сайт вернул ошибку: slow_down"},
        FaultCase{"poll_400_slow_down", token(400, R"({"error":"slow_down"})"), Op::Poll,
                  "SlowDown"},
        FaultCase{"poll_401_names_another_error", token(401, R"({"error":"invalid_client"})"),
                  Op::Poll, "Other invalid_client"},
        FaultCase{"poll_2xx_unreadable_tokens", token(200, R"({"access_token":"a"})"), Op::Poll,
                  "неожиданный ответ сайта: token body: missing field `refresh_token`"},
        FaultCase{"poll_409_html", token(409, "<html>busy</html>"), Op::Poll,
                  "неожиданный ответ сайта: device_limit body: "},
        FaultCase{"poll_500_empty", token(500, ""), Op::Poll,
                  "неожиданный ответ сайта: oauth error body: "},
        FaultCase{"refresh_409_html", token(409, "<html>busy</html>"), Op::Refresh,
                  "неожиданный ответ сайта: HTTP 409 Conflict с неразбираемым телом 409"},
        FaultCase{"refresh_500_empty", token(500, ""), Op::Refresh,
                  "неожиданный ответ сайта: HTTP 500 Internal Server Error без разбираемого тела "
                  "ошибки"},
        FaultCase{"refresh_without_expires_in",
                  token(200, R"({"access_token":"a","refresh_token":"r"})"), Op::Refresh,
                  "неожиданный ответ сайта: refresh body: missing field `expires_in`"},
        FaultCase{"refresh_invalid_grant_with_description",
                  token(400, R"({"error":"invalid_grant","error_description":"expired"})"),
                  Op::Refresh, "сайт вернул ошибку: invalid_grant — expired"},
        FaultCase{"revoke_500_empty",
                  {.method = "POST", .path = "/oauth/revoke", .status = 500, .body = ""},
                  Op::Revoke,
                  "неожиданный ответ сайта: HTTP 500 Internal Server Error без разбираемого тела "
                  "ошибки"},
        FaultCase{"revoke_2xx_body_not_read",
                  {.method = "POST", .path = "/oauth/revoke", .status = 200, .body = "not json"},
                  Op::Revoke,
                  "success"},
        FaultCase{"connection_dropped_before_status",
                  {.method = "POST", .path = "/oauth/token", .delivery = "drop"},
                  Op::Refresh,
                  "нет связи с сайтом OSTEL: "}));

// Which links from the site may be handed on for a browser to open.
TEST(Links, OnlyHttpsAddressesWithAHostArePassedOn) {
  // The scheme matches in either case, and a port, an IPv4 address or a bracketed IPv6 address is
  // accepted as the host.
  for (const char* link : {"https://ostel.com/device", "HTTPS://ostel.com/device?user_code=AB-CD",
                           "https://127.0.0.1:8443/dashboard", "https://[::1]/d"}) {
    EXPECT_TRUE(cabinet::is_https_link(link)) << link;
  }
  // Besides other schemes, this covers https without a host, addresses with no scheme, a space
  // inside the path and the empty string.
  for (const char* link :
       {"http://ostel.com/device", "javascript:alert(1)", "file:///etc/passwd", "ostel.com/device",
        "//ostel.com/device", "https:///device", "https://", "", "https://ostel.com/a b",
        "ostel://cfg/ABCDE12345", "data:text/html,x"}) {
    EXPECT_FALSE(cabinet::is_https_link(link)) << link;
  }
}

TEST(OAuthTransport, OrdinaryVerificationRefusesAnUntrustedCertificate) {
  standin::StandIn site;
  // The system's trust store does not hold the stand-in's throw-away CA.
  const auto oauth = *cabinet::OAuthClient::build(site.origin(), cabinet::HttpsSettings{});
  const auto r = run(oauth.start_device_flow("d", "p"));
  ASSERT_FALSE(r.has_value());
  // The error must keep its underlying cause, not just a finished sentence; the text searched for
  // next is the TLS library's.
  ASSERT_NE(r.error().source(), nullptr);
  EXPECT_NE(r.error().display().find("certificate verify failed"), std::string::npos)
      << r.error().display();
  // The handshake fails before any HTTP is sent, so the site has logged nothing, not even the
  // path.
  EXPECT_TRUE(site.requests().empty());

  // The stand-in wrote its CA certificate for the tests, and no private key anywhere.
  const std::filesystem::path dir = std::filesystem::path(site.ca_file()).parent_path();
  // Every entry must be the CA file itself, so a second file of any kind in that directory fails
  // the test.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    EXPECT_EQ(entry.path(), site.ca_file());
    std::ifstream file(entry.path());
    // Reads the whole file. The extra parentheses around the first argument keep the line from
    // being parsed as a function declaration.
    const std::string pem((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(pem.starts_with("-----BEGIN CERTIFICATE-----"));
    EXPECT_EQ(pem.find("PRIVATE KEY"), std::string::npos);
  }
}

struct HostCase {
  const char* name;
  std::string host;
  std::string device_name;
  friend void PrintTo(const HostCase& c, std::ostream* os) { *os << c.name; }
};

class DeviceName : public testing::TestWithParam<HostCase> {};

TEST_P(DeviceName, FromHostName) {
  EXPECT_EQ(cabinet::device_name_from_host(GetParam().host), GetParam().device_name);
}

// The suffix is removed repeatedly, so mac.local.local gives mac and a bare .local gives an empty
// name, but it must stand at the end and in lower case. Bytes that aren't valid UTF-8 become
// U+FFFD, written EF BF BD: the lone FF gives one, and the cut-off pair E2 82 also gives one, not
// two.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceName,
    testing::Values(HostCase{"local_suffix", "studio.local", "studio"},
                    HostCase{"only_local", ".local", ""},
                    HostCase{"repeated_suffix", "mac.local.local", "mac"},
                    HostCase{"suffix_inside_kept", "a.local.host", "a.local.host"},
                    HostCase{"case_kept", "Mac.LOCAL", "Mac.LOCAL"},
                    HostCase{"spaces_kept", " box ", " box "},
                    HostCase{"invalid_utf8_replaced", "ho\xffst", "ho\xEF\xBF\xBDst"},
                    HostCase{"truncated_sequence", "x\xE2\x82", "x\xEF\xBF\xBD"},
                    HostCase{"cyrillic", "ноут.local", "ноут"}));

TEST(DeviceIdentity, NamesSystemAndProcessor) {
  const auto id = cabinet::local_device_identity();
  EXPECT_FALSE(id.device_name.ends_with(".local"));
  EXPECT_NE(id.device_platform.find(' '), std::string::npos);
}

}  // namespace
