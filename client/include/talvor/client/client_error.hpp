#pragma once
// The failure of one request to the server, and how each failure becomes the
// error body the interface can word. No request is retried; each failure is
// reported once.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include "talvor/client/error_chain.hpp"
#include "talvor/proto/refusal.hpp"

namespace talvor::client {

class ClientError {
 public:
  // The server reports another wire-protocol number than this application's.
  struct ProtocolMismatch {
    std::uint32_t daemon = 0;
    std::uint32_t client = 0;
    friend bool operator==(const ProtocolMismatch&, const ProtocolMismatch&) = default;
  };
  // The server's certificate key is not the pinned one.
  struct PinMismatch {
    friend bool operator==(const PinMismatch&, const PinMismatch&) = default;
  };
  // The server answered 401: it refused the access token.
  struct Unauthorized {
    friend bool operator==(const Unauthorized&, const Unauthorized&) = default;
  };
  // The server answered with a status outside 200 to 299 (401 excepted).
  struct Api {
    proto::ErrorBody body;
    std::uint16_t status = 0;
    friend bool operator==(const Api&, const Api&) = default;
  };
  // The request did not get through, or a success reply could not be read.
  struct Transport {
    ErrorChain chain;  // its outermost context is a Russian text
    friend bool operator==(const Transport&, const Transport&) = default;
  };
  // A value bound for the request's path that the client will not send: ".",
  // ".." or an empty text would name another path. Nothing was sent; a command
  // reports it as a rejection of its argument `argument`, like any other
  // argument it cannot use.
  struct InvalidArgument {
    std::string argument;
    std::string reason;  // Russian, names the value
    friend bool operator==(const InvalidArgument&, const InvalidArgument&) = default;
  };
  using Kind =
      std::variant<ProtocolMismatch, PinMismatch, Unauthorized, Api, Transport, InvalidArgument>;

  template <class K>
  requires std::is_constructible_v<Kind, K> ClientError(K kind) : kind_(std::move(kind)) {}

  const Kind& kind() const { return kind_; }
  template <class K>
  const K* as() const {
    return std::get_if<K>(&kind_);
  }

  // One line of Russian text: the refusal message of to_body and this error's
  // text when it is printed in a chain of causes.
  std::string display() const;

  // The error body that sorts this failure into a refusal code; never fails.
  proto::ErrorBody to_body() const;

  friend bool operator==(const ClientError&, const ClientError&) = default;
  friend std::ostream& operator<<(std::ostream& os, const ClientError& e) {
    return os << e.display();
  }

 private:
  Kind kind_;
};

// The error body a failure reply's text holds; a text that is no error body
// becomes a plain refusal with the text, and an empty or blank text the
// refusal "сервер не сообщил причину". Every text the server wrote (code,
// message, parameters) is cut to 1000 characters and every control character
// but line breaks and tabs escaped, whatever the server sent.
proto::ErrorBody parse_error_body(std::string_view text);

// Whether the failure, or any cause in its chain, is the pin verifier's mismatch.
bool is_pin_mismatch(const ErrorChain& failure);

// The detail a transport failure shows: the text with every " for url (…)"
// piece and every word naming an https:// or wss:// URL removed, and runs of
// white space made one space, so the server's URL never reaches the user.
std::string transport_detail(std::string_view text);

}  // namespace talvor::client
