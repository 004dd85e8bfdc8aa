#include "talvor/backend/pairing.hpp"

#include "talvor/backend/base64url.hpp"
#include "talvor/cabinet/lenient.hpp"
#include "talvor/client/url.hpp"
#include "talvor/https/header.hpp"

namespace talvor::backend {

namespace {

constexpr std::size_t pin_length = 64;
// A token travels in every request's header; servers refuse header blocks
// beyond a few kilobytes, so a longer token could never be sent.
constexpr std::size_t token_limit = 4096;

std::unexpected<ErrorChain> invalid(std::string message) {
  return std::unexpected(ErrorChain::of(PairingCodeInvalid{std::move(message)}));
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_pin(std::string_view pin) {
  if (pin.size() != pin_length) return false;
  for (const char c : pin) {
    if (!is_hex_digit(c)) return false;
  }
  return true;
}

// The object alone, not the array form the codec also reads, and nothing
// after it but white space.
json::Result<Pairing> read_content(std::string_view text) {
  json::TextSource src(text);
  Pairing out;
  TALVOR_TRY(json::read_record(src, out, json::Forms::ObjectOnly));
  TALVOR_TRY(src.finish());
  return out;
}

}  // namespace

json::Secret Pairing::encode(const Pairing& pairing) {
  return json::Secret(std::string(pairing_prefix) + base64url_encode(json::to_text(pairing)));
}

Chained<Pairing> Pairing::parse(std::string_view text) {
  // A pasted or scanned code often brings spaces or a line break along.
  const std::string_view code = cabinet::trim_unicode_space(text);
  if (!code.starts_with(pairing_prefix)) return invalid("это не код подключения OSTEL Talvor");

  const auto content = base64url_decode(code.substr(pairing_prefix.size()));
  if (!content) return invalid("код подключения повреждён");
  auto pairing = read_content(*content);
  if (!pairing) return invalid("код подключения повреждён");

  if (cabinet::trim_unicode_space(pairing->host).empty()) {
    return invalid("в коде подключения нет адреса сервера");
  }
  // The host becomes part of every request's URL: anything but a plain name
  // or address could change where the requests go.
  if (!client::is_valid_host(pairing->host)) {
    return invalid("в коде подключения неверный адрес сервера");
  }
  if (pairing->port == 0) return invalid("в коде подключения неверный порт");
  if (!is_pin(pairing->pin)) return invalid("в коде подключения испорчен отпечаток сертификата");
  if (cabinet::trim_unicode_space(pairing->token.reveal()).empty()) {
    return invalid("в коде подключения нет токена доступа");
  }
  // Refused here rather than stored, where every later request would fail
  // with it.
  if (!https::is_header_value(pairing->token.reveal())) {
    return invalid(
        "в коде подключения испорчен токен доступа: в нём управляющие символы, которые нельзя "
        "передать в запросе");
  }
  if (pairing->token.reveal().size() > token_limit) {
    return invalid("в коде подключения испорчен токен доступа: он длиннее " +
                   std::to_string(token_limit) + " байт");
  }
  return std::move(*pairing);
}

}  // namespace talvor::backend
