// The request pipeline against the stand-in over real TLS on loopback: the
// pinned connection, what each request carries, and the error body of every
// kind of failure.
#include "talvor/client/daemon_client.hpp"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include "case_name.hpp"
#include "https_transport.hpp"
#include "standin_fixture.hpp"

namespace client = talvor::client;
namespace json = talvor::json;
namespace standin = talvor::standin;
using client::ClientError;
using client::DaemonClient;
using client::Method;
using namespace std::chrono_literals;

namespace {

// Rows that script a fault always script it on this path, so a row naming another path must leave
// its fault empty or the scripted reply would never be hit.
constexpr const char* kProbe = "/v1/probe";

// Port 0 makes the system pick a free port. The number is read while the acceptor still holds it
// and released on return, so a connect made soon afterwards finds no listener and is refused.
std::uint16_t closed_port() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();  // closed again when the acceptor goes
}

struct FailureCase {
  const char* name;
  std::optional<standin::Fault> fault;  // scripted on GET /v1/probe
  std::string path = kProbe;
  // Which part of a good endpoint the test spoils before connecting; Standin leaves it as it is.
  enum class Aim { Standin, WrongPin, BadToken, ClosedPort } aim = Aim::Standin;
  std::string code;
  std::string message;  // exact, or a prefix when it ends with "…"
  // Long enough for a loaded machine; only the slow reply waits it out.
  std::chrono::milliseconds limit = 30s;
  // GoogleTest finds this by argument-dependent lookup and prints the row's name instead of a dump
  // of its bytes.
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

// A scripted HTTP reply. The raw and delay members keep their defaults, so the rows for a non-HTTP
// or a late reply build their Fault directly.
standin::Fault status(unsigned s, std::string body, std::string type = "application/json") {
  return {.status = s, .body = std::move(body), .content_type = std::move(type)};
}

// StandinTest already brings the test base class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class Failures : public StandinTest, public testing::WithParamInterface<FailureCase> {};

// Each row spoils at most one thing, the reply or one endpoint field, then makes one request and
// compares the code and message shown to the user.
TEST_P(Failures, BecomeTheirErrorBody) {
  const auto& c = GetParam();
  if (c.fault) standin_.script("GET", kProbe, *c.fault);
  auto target = endpoint();
  if (c.aim == FailureCase::Aim::WrongPin) target.pin = std::string(64, 'a');
  if (c.aim == FailureCase::Aim::BadToken) target.token = json::Secret("wrong");
  if (c.aim == FailureCase::Aim::ClosedPort) target.port = closed_port();
  // Creation has to succeed even for a wrong pin, token or port: those failures belong to the
  // request, not to the construction. The row's limit becomes the request limit, so the slow row
  // gives up after 1 s although its reply is delayed by 120 s.
  auto made = DaemonClient::create(target, {.request = c.limit});
  ASSERT_TRUE(made);

  const auto reply = run(made->get<json::Value>(c.path));
  // The streamed text is evaluated only when the assertion fails, which is when a value exists to
  // dereference.
  ASSERT_FALSE(reply) << json::to_text(*reply);
  const auto body = reply.error().to_body();
  EXPECT_EQ(body.code, c.code);
  if (c.message.ends_with("…")) {
    // The ellipsis takes three bytes in UTF-8, so its length is measured rather than assumed to be
    // 1; cutting a single byte would leave half a character in the prefix. The prefix form is for
    // messages whose tail is the detail of a parse or read error.
    const std::string prefix = c.message.substr(0, c.message.size() - std::string("…").size());
    EXPECT_TRUE(body.message.starts_with(prefix)) << body.message;
  } else {
    EXPECT_EQ(body.message, c.message);
  }
  // Whatever went wrong, the access token is in no text the user sees.
  EXPECT_EQ(json::to_text(body).find(kToken), std::string::npos);
  EXPECT_EQ(reply.error().display().find(kToken), std::string::npos);
}

// Expected when an error reply has no text to show. A body of nothing but whitespace counts as
// empty, whereas a body with visible text keeps its surrounding whitespace.
const std::string no_reason = "сервер не сообщил причину";

// The rows pin down an order of precedence. A 401 is unauthorized even if its JSON names another
// code. Other error replies keep a code found in their JSON, so a 404 with job_not_found passes
// through, while the 404 for an unknown path is read as an outdated server. Error text without a
// code becomes refused, with control characters escaped and invalid bytes replaced. A 200 that
// cannot be parsed is a transport error, not a refusal.
INSTANTIATE_TEST_SUITE_P(
    DaemonClient, Failures,
    testing::Values(
        FailureCase{"wrong pin",
                    {},
                    kProbe,
                    FailureCase::Aim::WrongPin,
                    "pin_mismatch",
                    "сертификат сервера не совпадает с сохранённым при установке. Соединение "
                    "прервано: возможно, это другой сервер. Переустановите демон мастером, если "
                    "вы меняли VPS."},
        FailureCase{"token refused",
                    {},
                    kProbe,
                    FailureCase::Aim::BadToken,
                    "unauthorized",
                    "сервер отклонил токен доступа — требуется повторное подключение"},
        FailureCase{"401 whatever the body", status(401, R"({"code":"internal","message":"x"})"),
                    kProbe, FailureCase::Aim::Standin, "unauthorized",
                    "сервер отклонил токен доступа — требуется повторное подключение"},
        FailureCase{"unknown path: 404 Not Found",
                    {},
                    "/v1/nowhere",
                    FailureCase::Aim::Standin,
                    "daemon_feature_missing",
                    "сервер работает на более старой сборке — обновите его"},
        FailureCase{"404 with the server's own code",
                    status(404, R"({"code":"job_not_found","message":"нет задачи"})"), kProbe,
                    FailureCase::Aim::Standin, "job_not_found", "нет задачи"},
        FailureCase{"400 refusal passes",
                    status(400, R"({"code":"symbol_invalid","params":{},"message":"плохой"})"),
                    kProbe, FailureCase::Aim::Standin, "symbol_invalid", "плохой"},
        FailureCase{"500 empty body", status(500, ""), kProbe, FailureCase::Aim::Standin, "refused",
                    no_reason},
        FailureCase{"500 blank body", status(500, " \r\n "), kProbe, FailureCase::Aim::Standin,
                    "refused", no_reason},
        FailureCase{"502 plain text kept whole", status(502, "  Bad Gateway\n", "text/plain"),
                    kProbe, FailureCase::Aim::Standin, "refused", "  Bad Gateway\n"},
        FailureCase{"502 terminal escape escaped", status(502, "\x1b[2Jgone\n", "text/plain"),
                    kProbe, FailureCase::Aim::Standin, "refused", "\\u{1b}[2Jgone\n"},
        FailureCase{"503 invalid UTF-8 replaced", status(503, "bad \xff byte", "text/plain"),
                    kProbe, FailureCase::Aim::Standin, "refused", "bad \uFFFD byte"},
        FailureCase{"redirect not followed", status(302, ""), kProbe, FailureCase::Aim::Standin,
                    "refused", no_reason},
        FailureCase{"200 empty body", status(200, ""), kProbe, FailureCase::Aim::Standin,
                    "transport", "не удалось разобрать ответ демона: …"},
        FailureCase{"200 not JSON", status(200, "<html>"), kProbe, FailureCase::Aim::Standin,
                    "transport", "не удалось разобрать ответ демона: …"},
        FailureCase{"reply that is no HTTP", standin::Fault{.raw = "SSH-2.0-OpenSSH_9.2\r\n\r\n"},
                    kProbe, FailureCase::Aim::Standin, "transport",
                    "нет связи с демоном (127.0.0.1): error sending request: error reading "
                    "reply: …"},
        FailureCase{"connection closed without a reply", standin::Fault{.raw = ""}, kProbe,
                    FailureCase::Aim::Standin, "transport",
                    "нет связи с демоном (127.0.0.1): error sending request: error reading "
                    "reply: …"},
        FailureCase{"slow reply", standin::Fault{.delay = 120s}, kProbe, FailureCase::Aim::Standin,
                    "transport_timeout", "сервер не ответил вовремя", 1s},
        FailureCase{"refused connection",
                    {},
                    kProbe,
                    FailureCase::Aim::ClosedPort,
                    "transport_refused",
                    "сервер не принимает соединения"}),
    CaseName{});

// The same pin has to work whichever name is dialled. The reply is scripted once and serves both
// rounds.
TEST_F(StandinTest, RightPinConnectsOverIpAndName) {
  standin_.script("GET", kProbe, status(200, R"({"ok":true})"));
  for (const std::string host : {"127.0.0.1", "localhost"}) {
    auto target = endpoint();
    target.host = host;
    auto made = DaemonClient::create(target);
    ASSERT_TRUE(made);
    const auto reply = run(made->get<json::Value>(kProbe));
    ASSERT_TRUE(reply) << reply.error().to_body().message;
    EXPECT_EQ(json::to_text(*reply), R"({"ok":true})");
  }
}

TEST_F(StandinTest, AnUpperCasePinConnects) {
  standin_.script("GET", kProbe, status(200, "1"));
  auto target = endpoint();
  // The cast to unsigned char comes first because toupper is undefined for negative values other
  // than EOF.
  for (char& ch : target.pin) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // The temporary client lives until the end of the full expression, so the request has finished
  // before it is destroyed.
  const auto reply = run(DaemonClient::create(target)->get<json::Value>(kProbe));
  EXPECT_TRUE(reply);
}

// Goes below DaemonClient to the transport itself, since to_body would replace the chain of causes
// with a single user message.
TEST_F(StandinTest, WrongPinFailsWithTheVerifiersExactText) {
  // The transport carries the verifier's rejection in its chain of causes,
  // which is how the client recognises a mismatch.
  auto target = endpoint();
  target.pin = std::string(64, 'b');
  auto transport = client::detail::HttpsTransport::create(target, {30s, 1 << 20});
  ASSERT_TRUE(transport);
  const auto reply =
      run((*transport)->send(Method::Get, kProbe, std::nullopt, client::detail::SuccessBody::Read));
  ASSERT_FALSE(reply);
  const auto& texts = reply.error().texts();
  // Guards the indexing below: the handshake error comes first and the verifier's text is its
  // direct cause.
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0], "tls handshake error");
  EXPECT_EQ(texts[1], "сертификат сервера не совпадает с сохранённым при установке: ожидался " +
                          std::string(64, 'b') + ", получен " + standin_.pin());
  EXPECT_TRUE(client::is_pin_mismatch(reply.error()));
  // The handshake fails before any HTTP is written, so the token does not leave the client either.
  EXPECT_TRUE(standin_.requests().empty()) << "nothing may be sent to an unpinned server";
}

// An empty pin does not switch pinning off. The client is still created, and the request then
// fails as a mismatch.
TEST_F(StandinTest, EmptyPinRefusesEveryCertificate) {
  auto target = endpoint();
  target.pin = "";
  const auto reply = run(DaemonClient::create(target)->get<json::Value>(kProbe));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().to_body().code, "pin_mismatch");
}

TEST_F(StandinTest, EveryRequestCarriesTokenAgentAndBody) {
  standin_.script("POST", kProbe, status(200, "{}"));
  standin_.script("GET", kProbe, status(200, "{}"));
  const auto c = client();
  ASSERT_TRUE(run(c.post<json::Value>(kProbe, client::kNoRecord)));
  ASSERT_TRUE(run(c.get<json::Value>(kProbe)));
  // A copy, so the references taken into it below stay valid. Each run waits for its reply, which
  // makes the order of the entries the order of the calls.
  const auto requests = standin_.requests();
  ASSERT_EQ(requests.size(), 2u);
  const auto& post = requests[0];
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.headers.at("authorization"), std::string("Bearer ") + kToken);
  EXPECT_EQ(post.headers.at("user-agent"), "OSTEL-Talvor/1.6.1");
  EXPECT_EQ(post.headers.at("content-type"), "application/json");
  // kNoRecord is sent as the JSON text null, not as an empty body, and so still carries a content
  // type. The GET below has neither.
  EXPECT_EQ(post.body, "null");
  const auto& get = requests[1];
  EXPECT_EQ(get.method, "GET");
  EXPECT_EQ(get.headers.count("content-type"), 0u);
  EXPECT_EQ(get.body, "");
}

TEST_F(StandinTest, RequestEmptyNeverReadsASuccessBody) {
  standin_.script("POST", "/v1/jobs/5/cancel", status(204, ""));
  // With get this body would be a transport error; here the success status alone decides.
  standin_.script("DELETE", "/v1/jobs/5", status(200, "<not json at all>"));
  const auto c = client();
  EXPECT_TRUE(run(c.request_empty(Method::Post, "/v1/jobs/5/cancel")));
  EXPECT_TRUE(run(c.request_empty(Method::Delete, "/v1/jobs/5")));
  // Scripting the same method and path again replaces the earlier reply. An error status must
  // still turn into an error body.
  standin_.script("DELETE", "/v1/jobs/5", status(500, ""));
  const auto failed = run(c.request_empty(Method::Delete, "/v1/jobs/5"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_body().code, "refused");
}

// The bound client goes first, so a binding that leaked into the original would show up in the
// second target. The script is keyed by the path without its query and answers both.
TEST_F(StandinTest, CopiesShareOneClientAndBindIndependently) {
  standin_.script("GET", "/v1/coins", status(200, "{}"));
  const auto c = client();
  const auto bound = c.on(7);
  ASSERT_TRUE(run(bound.get<json::Value>("/v1/coins")));
  ASSERT_TRUE(run(c.get<json::Value>("/v1/coins")));
  const auto requests = standin_.requests();
  EXPECT_EQ(requests.at(0).target, "/v1/coins?connection=7");
  EXPECT_EQ(requests.at(1).target, "/v1/coins");
}

struct UrlCase {
  const char* name;
  // No value means unbound. An explicit 0 gives the same URL, while other ids, negative ones
  // included, are written out.
  std::optional<std::int64_t> connection;
  std::string path;
  std::string url;
  friend void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }
};

class Urls : public testing::TestWithParam<UrlCase> {};

TEST_P(Urls, ConnectionComesLast) {
  const auto& c = GetParam();
  auto made = DaemonClient::create({"203.0.113.7", json::Secret("t"), "p", 8443});
  ASSERT_TRUE(made);
  EXPECT_EQ(made->on(c.connection).url(c.path), c.url);
}

INSTANTIATE_TEST_SUITE_P(
    DaemonClient, Urls,
    testing::Values(
        UrlCase{"unbound", std::nullopt, "/v1/coins", "https://203.0.113.7:8443/v1/coins"},
        UrlCase{"connection 0 is the primary", 0, "/v1/coins", "https://203.0.113.7:8443/v1/coins"},
        UrlCase{"bound", 7, "/v1/coins", "https://203.0.113.7:8443/v1/coins?connection=7"},
        UrlCase{"bound with a query", 7, "/v1/trades?limit=200",
                "https://203.0.113.7:8443/v1/trades?limit=200&connection=7"},
        UrlCase{"negative id", -3, "/v1/coins", "https://203.0.113.7:8443/v1/coins?connection=-3"}),
    CaseName{});

// Put into a URL, these would be read as user info, a path, a missing host, or an ambiguous host
// and port. Creation refuses them before any connection is tried.
TEST(DaemonClientCreate, RefusesAnAddressThatIsNoHost) {
  for (const std::string host : {"evil@vps.example", "vps.example/x", "", "2001:db8::1"}) {
    const auto made = DaemonClient::create({host, json::Secret("t"), "p", 1});
    ASSERT_FALSE(made) << host;
    EXPECT_EQ(made.error().outermost(), "build pinned HTTP client");
  }
}

TEST(DaemonClientCreate, RefusesATokenThatWouldAddAHeaderLine) {
  using namespace std::string_literals;
  // The s suffix keeps the full length of each literal. Without it the token with the NUL would
  // end there and arrive as plain "tok", which has nothing to refuse.
  for (const std::string& token : {"tok\r\nX-Injected: 1"s, "tok\nX"s, "tok\0x"s, "tok\x7f"s}) {
    const auto made = DaemonClient::create({"127.0.0.1", json::Secret(token), "p", 1});
    ASSERT_FALSE(made) << testing::PrintToString(token);
    // The full text joins the causes with ": " and names the header but not the token's value.
    EXPECT_EQ(made.error().full_text(),
              "build pinned HTTP client: invalid HTTP header value for Authorization");
  }
  // A tab is allowed in a header value.
  EXPECT_TRUE(DaemonClient::create({"127.0.0.1", json::Secret("tok\tx"), "p", 1}));
}

}  // namespace
