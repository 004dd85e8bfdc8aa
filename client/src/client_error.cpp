/*
 * Turns client failures into text for people and into error bodies with a code for the interface.
 * display gives one message for each kind of error, and to_body chooses the code, looking through
 * the whole failure chain for transport errors. In the other direction, parse_error_body makes an
 * error body out of whatever a failed reply contained. Server text is bounded on that path, before
 * it is stored in an error.
 */
#include "talvor/client/client_error.hpp"

#include <algorithm>
#include <string>

#include "talvor/client/pinning.hpp"
#include "talvor/client/text.hpp"
#include "talvor/json/error_text.hpp"
#include "talvor/json/utf8.hpp"

namespace talvor::client {
namespace {

using proto::ErrorBody;
using proto::ErrorCode;
using proto::Refusal;

constexpr std::string_view kPinMismatchText =
    "сертификат сервера не совпадает с сохранённым при установке. Соединение прервано: "
    "возможно, это другой сервер. Переустановите демон мастером, если вы меняли VPS.";
constexpr std::string_view kUnauthorizedText =
    "сервер отклонил токен доступа — требуется повторное подключение";
constexpr std::string_view kFeatureMissingText =
    "сервер работает на более старой сборке — обновите его";
constexpr std::string_view kNoReasonText = "сервер не сообщил причину";

// A server's texts go to the interface, the log and a terminal: each is cut
// to what a person reads, and the control characters a terminal would act on
// are escaped; its line breaks and spaces stay as the server wrote them. A
// parameter list is cut too.
constexpr std::size_t kServerTextChars = 1000;
constexpr std::size_t kServerListEntries = 64;

std::string shown(std::string_view text) {
  return json::shown_text(text, kServerTextChars);
}

// Works in place and calls itself for nested values. The entry limit holds for each array or
// object separately, not for the value as a whole; numbers, booleans and null stay as they are.
void bound(json::Value& value) {
  switch (value.kind()) {
    case json::Kind::String:
      value = json::Value(shown(value.as_string()));
      return;
    case json::Kind::Array: {
      auto& items = value.as_array();
      // Cut before the loop, so no work is spent on entries that are dropped.
      if (items.size() > kServerListEntries) items.resize(kServerListEntries);
      for (json::Value& item : items) bound(item);
      return;
    }
    case json::Kind::Object: {
      auto& members = value.as_object();
      if (members.size() > kServerListEntries) members.resize(kServerListEntries);
      for (auto& member : members) {
        member.key = shown(member.key);
        bound(member.value);
      }
      return;
    }
    default:
      return;
  }
}

ErrorBody bounded(ErrorBody body) {
  body.code = shown(body.code);
  body.message = shown(body.message);
  // The parameters go into a new map because shortening changes the keys. Two long keys that
  // become the same text merge, and the later value wins.
  proto::RefusalParams params;
  for (auto& [key, value] : body.params) {
    // Tested before the insertion, so the new map holds at most 64 distinct keys.
    if (params.size() == kServerListEntries) break;
    bound(value);
    params.insert_or_assign(shown(key), std::move(value));
  }
  body.params = std::move(params);
  return body;
}

ErrorBody body_of(ErrorCode code, std::string_view message) {
  return ErrorBody::from(Refusal(code, std::string(message)));
}

// Sorts a transport failure by the words in its chain. The timeout test comes first, so a chain
// that mentions both a timeout and a refused connection is reported as a timeout.
ErrorBody transport_body(const ErrorChain& chain) {
  const std::string text = chain.full_text();
  // The comparison is done on lower-case text, so the pieces searched for below must be written in
  // lower case.
  const std::string lower = to_lower(text);
  const auto holds = [&](std::string_view piece) { return lower.find(piece) != std::string::npos; };
  if (holds("timed out") || holds("timeout")) {
    return body_of(ErrorCode::TransportTimeout, "сервер не ответил вовремя");
  }
  // 61 is the number for a refused connection on macOS and 111 the one on Linux.
  if (holds("connection refused") || holds("os error 61") || holds("os error 111")) {
    return body_of(ErrorCode::TransportRefused, "сервер не принимает соединения");
  }
  return ErrorBody::from(Refusal::detail(ErrorCode::Transport, transport_detail(text)));
}

// The side with the lower version is the outdated one: daemon 5 against client 4 gives
// TerminalOutdated. Equal versions would fall to DaemonOutdated, so this expects versions that
// differ.
ErrorBody protocol_body(const ClientError::ProtocolMismatch& m, std::string message) {
  const ErrorCode code =
      m.daemon > m.client ? ErrorCode::TerminalOutdated : ErrorCode::DaemonOutdated;
  return ErrorBody::from(
      Refusal(code, std::move(message)).with("client", m.client).with("daemon", m.daemon));
}

}  // namespace

std::string ClientError::display() const {
  struct Visitor {
    std::string operator()(const ProtocolMismatch& m) const {
      if (m.daemon > m.client) {
        return "терминал использует протокол v" + std::to_string(m.client) + ", демон — v" +
               std::to_string(m.daemon) + ": обновите приложение";
      }
      return "демон использует протокол v" + std::to_string(m.daemon) + ", терминал — v" +
             std::to_string(m.client) + ": обновите демон";
    }
    std::string operator()(const PinMismatch&) const { return std::string(kPinMismatchText); }
    std::string operator()(const Unauthorized&) const { return std::string(kUnauthorizedText); }
    std::string operator()(const Api& a) const { return a.body.message; }
    // Only the outermost text is shown; the deeper causes stay in the chain, where transport_body
    // searches them.
    std::string operator()(const Transport& t) const { return std::string(t.chain.outermost()); }
    std::string operator()(const InvalidArgument& a) const { return a.reason; }
  };
  return std::visit(Visitor{}, kind_);
}

ErrorBody ClientError::to_body() const {
  if (const auto* m = as<ProtocolMismatch>()) return protocol_body(*m, display());
  if (as<PinMismatch>() != nullptr) return body_of(ErrorCode::PinMismatch, kPinMismatchText);
  if (as<Unauthorized>() != nullptr) return body_of(ErrorCode::Unauthorized, kUnauthorizedText);
  if (const auto* a = as<Api>()) {
    // A 404 with the generic code "refused" is taken as a route the daemon does not know. A 404
    // with a more specific code keeps its own body.
    if (a->status == 404 && a->body.code == "refused") {
      return body_of(ErrorCode::DaemonFeatureMissing, kFeatureMissingText);
    }
    return a->body;
  }
  // A command maps its own argument failures before this; should one reach the
  // interface anyway, it reads as a plain refusal that names the value.
  if (const auto* a = as<InvalidArgument>()) {
    return ErrorBody::from(Refusal::detail(ErrorCode::Refused, a->reason));
  }
  // Every other kind has returned by now. A new kind of error needs its own branch above, or
  // std::get throws here.
  return transport_body(std::get<Transport>(kind_).chain);
}

// Tries the text as a JSON error body first, then as blank, and last as plain text, so the caller
// gets a body for any input. Both server-supplied forms are cut to the display limits.
ErrorBody parse_error_body(std::string_view text) {
  if (auto body = json::from_text<ErrorBody>(text)) return bounded(*std::move(body));
  if (is_blank(text)) {
    return ErrorBody::from(Refusal::detail(ErrorCode::Refused, std::string(kNoReasonText)));
  }
  // The reply's bytes may be anything (a proxy's page in another encoding); the
  // interface gets text, so each invalid sequence becomes U+FFFD.
  return ErrorBody::plain(shown(json::lossy_utf8(text)));
}

// Looks at each text of the chain, because the verifier's refusal may sit below the words added by
// later steps.
bool is_pin_mismatch(const ErrorChain& failure) {
  return std::ranges::any_of(failure.texts(), [](const std::string& text) {
    return text.find(kPinMismatchPhrase) != std::string::npos;
  });
}

// Removes URLs from a failure text in two passes. "failed for url (X) now" becomes "failed now" in
// the first, and the second drops any word that itself starts as an https or wss URL.
std::string transport_detail(std::string_view text) {
  static constexpr std::string_view kForUrl = " for url (";
  std::string without_urls;
  std::size_t at = 0;
  while (true) {
    const std::size_t start = text.find(kForUrl, at);
    if (start == std::string_view::npos) {
      without_urls += text.substr(at);
      break;
    }
    without_urls += text.substr(at, start - at);
    const std::size_t close = text.find(')', start + kForUrl.size());
    // With no closing bracket the rest of the text is dropped, since the end of the URL is
    // unknown.
    if (close == std::string_view::npos) break;
    at = close + 1;
  }
  std::string out;
  // Joining the words again with single spaces also removes line breaks and the gaps left by the
  // first pass.
  for (std::string_view word : split_white_space(without_urls)) {
    if (word.starts_with("https://") || word.starts_with("wss://")) continue;
    if (!out.empty()) out.push_back(' ');
    out += word;
  }
  return out;
}

}  // namespace talvor::client
