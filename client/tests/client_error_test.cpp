// How every failure of a request becomes the error body the interface words.
#include "talvor/client/client_error.hpp"

#include <gtest/gtest.h>

#include "case_name.hpp"

#include "talvor/json/codec.hpp"

namespace client = talvor::client;
namespace proto = talvor::proto;
using client::ClientError;
using client::ErrorChain;

namespace {

// Builds a chain from texts listed outermost first, the order in which they read. Each call to
// context wraps what is already there, so the list is walked backwards: for {"a", "b"} it adds "b"
// and then "a", leaving "a" outermost.
ErrorChain chain(std::initializer_list<std::string> texts) {
  ErrorChain out;
  for (auto it = std::rbegin(texts); it != std::rend(texts); ++it) out.context(*it);
  return out;
}

// One failure and the exact JSON it must become. GoogleTest finds PrintTo through the argument's
// type and prints the case name instead of a dump of the struct.
struct BodyCase {
  const char* name;
  ClientError error;
  std::string body;  // the expected ErrorBody as JSON
  friend void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }
};

// CaseName builds the test name from `name`, so "404 refused: older server" runs as
// 404_refused__older_server. Names that differ only in punctuation would collide, and GoogleTest
// demands unique ones.
class ToBody : public testing::TestWithParam<BodyCase> {};

// The comparison is of whole texts, so key order counts, and so does leaving out "params" when a
// failure has none.
TEST_P(ToBody, SortsTheFailure) {
  EXPECT_EQ(talvor::json::to_text(GetParam().error.to_body()), GetParam().body);
}

// A refusal with a code of its own and a parameter, to show that a 404 carrying such a body passes
// through unchanged.
const proto::ErrorBody job_not_found = proto::ErrorBody::from(
    proto::Refusal(proto::ErrorCode::JobNotFound, "задача не найдена").with("id", 7u));

// ProtocolMismatch takes the server's number first. Only a higher server number blames the
// terminal; equal numbers fall on the daemon's side. A 404 means a missing feature only when its
// code is the generic "refused", and a 500 with that code stays as it is. Transport failures are
// sorted by words found below the outermost text too, in any letter case, with a timeout checked
// before a refusal. Whatever matches neither keeps its chain, joined with ": " and stripped of the
// URL.
INSTANTIATE_TEST_SUITE_P(
    ClientError, ToBody,
    testing::Values(
        BodyCase{
            "server newer", ClientError::ProtocolMismatch{58, 57},
            R"({"code":"terminal_outdated","params":{"client":57,"daemon":58},)"
            R"("message":"терминал использует протокол v57, демон — v58: обновите приложение"})"},
        BodyCase{"server older", ClientError::ProtocolMismatch{56, 57},
                 R"({"code":"daemon_outdated","params":{"client":57,"daemon":56},)"
                 R"("message":"демон использует протокол v56, терминал — v57: обновите демон"})"},
        BodyCase{"same numbers", ClientError::ProtocolMismatch{57, 57},
                 R"({"code":"daemon_outdated","params":{"client":57,"daemon":57},)"
                 R"("message":"демон использует протокол v57, терминал — v57: обновите демон"})"},
        BodyCase{"pin mismatch", ClientError::PinMismatch{},
                 R"({"code":"pin_mismatch","message":"сертификат сервера не совпадает с )"
                 R"(сохранённым при установке. Соединение прервано: возможно, это другой )"
                 R"(сервер. Переустановите демон мастером, если вы меняли VPS."})"},
        BodyCase{"unauthorized", ClientError::Unauthorized{},
                 R"({"code":"unauthorized","message":"сервер отклонил токен доступа — )"
                 R"(требуется повторное подключение"})"},
        BodyCase{"404 refused: older server",
                 ClientError::Api{proto::ErrorBody::plain("Not Found"), 404},
                 R"({"code":"daemon_feature_missing","message":"сервер работает на более )"
                 R"(старой сборке — обновите его"})"},
        BodyCase{"404 with the server's own code", ClientError::Api{job_not_found, 404},
                 R"({"code":"job_not_found","params":{"id":7},"message":"задача не найдена"})"},
        BodyCase{"500 refused passes", ClientError::Api{proto::ErrorBody::plain("boom"), 500},
                 R"({"code":"refused","params":{"detail":"boom"},"message":"boom"})"},
        BodyCase{"timed out",
                 ClientError::Transport{chain({"нет связи с демоном (h)", "operation timed out"})},
                 R"({"code":"transport_timeout","message":"сервер не ответил вовремя"})"},
        BodyCase{"refused in any letter case",
                 ClientError::Transport{
                     chain({"нет связи с демоном (h)", "Connection Refused (os error 61)"})},
                 R"({"code":"transport_refused","message":"сервер не принимает соединения"})"},
        BodyCase{"linux refused number", ClientError::Transport{chain({"x", "os error 111"})},
                 R"({"code":"transport_refused","message":"сервер не принимает соединения"})"},
        BodyCase{"timeout wins over refused",
                 ClientError::Transport{chain({"x", "connection refused", "Timeout"})},
                 R"({"code":"transport_timeout","message":"сервер не ответил вовремя"})"},
        BodyCase{
            "other transport: url pieces dropped",
            ClientError::Transport{
                chain({"нет связи с демоном (h)",
                       "error sending request for url (https://h:8443/v1/coins)", "dns error"})},
            R"({"code":"transport","params":{"detail":"нет связи с демоном (h): error )"
            R"(sending request: dns error"},"message":"нет связи с демоном (h): error )"
            R"(sending request: dns error"})"}),
    CaseName{});

// Unlike the body of an unsorted transport failure, display does not join the inner causes: "x"
// must not appear. For an Api error it gives the server's message without the status.
TEST(ClientError, DisplayOfTransportIsTheOutermostContextAlone) {
  const ClientError e = ClientError::Transport{chain({"не удалось разобрать ответ демона", "x"})};
  EXPECT_EQ(e.display(), "не удалось разобрать ответ демона");
  const ClientError api = ClientError::Api{proto::ErrorBody::plain("boom"), 500};
  EXPECT_EQ(api.display(), "boom");
}

// A "for url (" piece goes up to its closing bracket, or to the end of the text when none follows,
// as in the second case. A bare address is dropped as a word, while one in brackets without "for
// url" stays. Runs of white space, the no-break space U+00A0 included, shrink to one space, and
// the ends are trimmed.
TEST(TransportDetail, CleansUrlsAndWhiteSpace) {
  const std::pair<std::string, std::string> cases[] = {
      {"a for url (https://h/x) b", "a b"},
      {"context: request for url (https://h/x and more", "context: request"},
      {"open wss://h:1/v1/ws failed", "open failed"},
      {"see (https://h) here", "see (https://h) here"},
      {"  spaced\t\nout  text ", "spaced out text"},
      {"no\u00a0break", "no break"},
  };
  for (const auto& [text, detail] : cases) EXPECT_EQ(client::transport_detail(text), detail);
}

// "1,1,…,1": `count` ones.
std::string ones(int count) {
  // Starting with one item puts a comma only before later ones: ones(3) gives "1,1,1". A count
  // below 1 still gives a single "1".
  std::string out = "1";
  for (int i = 1; i < count; ++i) out += ",1";
  return out;
}

// `text` is the raw reply as received, `body` the JSON expected after parsing and writing it out
// again.
struct ParseCase {
  const char* name;
  std::string text;
  std::string body;
  friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
};

// Kept apart from ToBody because its input is text from the server rather than a ClientError.
class ParseErrorBody : public testing::TestWithParam<ParseCase> {};

// The parsed body is written back to JSON, so one comparison covers code, parameters and message
// together.
TEST_P(ParseErrorBody, ReadsOrWrapsTheText) {
  EXPECT_EQ(talvor::json::to_text(client::parse_error_body(GetParam().text)), GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(
    ClientError, ParseErrorBody,
    testing::Values(
        ParseCase{"error body", R"({"code":"symbol_invalid","message":"m"})",
                  R"({"code":"symbol_invalid","message":"m"})"},
        ParseCase{"unknown code passes", R"({"code":"brand_new","params":{"a":1},"message":"m"})",
                  R"({"code":"brand_new","params":{"a":1},"message":"m"})"},
        ParseCase{"empty", "",
                  R"({"code":"refused","params":{"detail":"сервер не сообщил причину"},)"
                  R"("message":"сервер не сообщил причину"})"},
        ParseCase{"white space only", " \r\n\t ",
                  R"({"code":"refused","params":{"detail":"сервер не сообщил причину"},)"
                  R"("message":"сервер не сообщил причину"})"},
        ParseCase{"plain text keeps its white space", "  Bad Gateway\r\n\t",
                  R"({"code":"refused","params":{"detail":"  Bad Gateway\r\n\t"},)"
                  R"("message":"  Bad Gateway\r\n\t"})"},
        ParseCase{"terminal controls in every text are escaped, backslashes kept",
                  R"({"code":"x\u001b","params":{"k\u0007":["a\u009b2J",{"n":"\\"}]},)"
                  R"("message":"a\u001b[31mred\r\nb\u007f"})",
                  R"({"code":"x\\u{1b}","params":{"k\\u{7}":["a\\u{9b}2J",{"n":"\\"}]},)"
                  R"("message":"a\\u{1b}[31mred\r\nb\\u{7f}"})"},
        ParseCase{"plain text with terminal controls", "\x1b]0;title\x07 \xc2\x9b 2J",
                  R"({"code":"refused","params":{"detail":"\\u{1b}]0;title\\u{7} \\u{9b} 2J"},)"
                  R"("message":"\\u{1b}]0;title\\u{7} \\u{9b} 2J"})"},
        ParseCase{"a list of parameters is cut to 64",
                  R"({"code":"x","params":{"a":[)" + ones(100) + R"(]},"message":"m"})",
                  R"({"code":"x","params":{"a":[)" + ones(64) + R"(]},"message":"m"})"},
        ParseCase{"json that is no error body", R"({"code":5})",
                  R"({"code":"refused","params":{"detail":"{\"code\":5}"},)"
                  R"("message":"{\"code\":5}"})"},
        ParseCase{"invalid utf-8 becomes replacement characters",
                  "<h\xF7"
                  "7\xC3",
                  "{\"code\":\"refused\",\"params\":{\"detail\":\"<h\uFFFD7\uFFFD\"},"
                  "\"message\":\"<h\uFFFD7\uFFFD\"}"}),
    CaseName{});

// Megabytes of server text are cut to 1000 characters. These cases are made
// when the test runs: in the table above, every test of this program would
// build and copy them while it starts.
TEST(ParseErrorBodyOfMegabytes, IsCutTo1000Characters) {
  // 4 << 20 is 4194304 characters. The ellipsis comes on top of the 1000 kept, so a cut text has
  // 1001. The first case cuts the message of a real error body; the second is plain text, where
  // detail and message are each cut.
  const struct {
    std::string text;
    std::string body;
  } cases[] = {
      {R"({"code":"x","message":")" + std::string(4 << 20, 'm') + R"("})",
       R"({"code":"x","message":")" + std::string(1000, 'm') + "…\"}"},
      {std::string(4 << 20, 'p'), R"({"code":"refused","params":{"detail":")" +
                                      std::string(1000, 'p') + R"(…"},"message":")" +
                                      std::string(1000, 'p') + "…\"}"},
  };
  // The first 20 characters are enough to tell which case failed without adding megabytes to the
  // log.
  for (const auto& [text, body] : cases) {
    EXPECT_EQ(talvor::json::to_text(client::parse_error_body(text)), body) << text.substr(0, 20);
  }
}

// The telling text sits in the middle of the first chain, so looking at either end alone would
// miss it. The second chain also fails over a certificate in the handshake, but one that could not
// be read, which must not count as a mismatch.
TEST(IsPinMismatch, LooksThroughTheWholeChain) {
  EXPECT_TRUE(client::is_pin_mismatch(
      chain({"tls handshake error", "сертификат сервера не совпадает с сохранённым при установке",
             "certificate verify failed"})));
  EXPECT_FALSE(client::is_pin_mismatch(
      chain({"tls handshake error", "cannot read the server certificate: junk"})));
}

}  // namespace
