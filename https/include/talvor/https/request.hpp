#pragma once
// What one HTTPS exchange is made of, for both of the program's peers: the
// paired server (its key pinned) and the account site (the system's trust
// store). The transport that carries these lives in transport.hpp; the
// meaning of a status is each client's own.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "talvor/json/secret.hpp"

namespace talvor::https {

enum class Method : std::uint8_t { Get, Post, Put, Patch, Delete };

// Where the peer listens: a host name or an IP address (IPv6 without
// brackets), and the port.
struct Peer {
  std::string host;
  std::uint16_t port = 443;
};

// The peer proves itself by a certificate chain to an authority in a PEM file
// (empty: the system's trust store) that names the host dialled.
struct TrustStore {
  std::string ca_file;
};

// The peer proves itself by its leaf certificate alone, judged by this check
// in place of chain, name and dates; the handshake signature still proves it
// holds the certificate's key. The check gets the certificate's DER bytes and
// returns the text of its refusal, which the failure then carries.
using LeafCheck =
    std::function<std::expected<void, std::string>(std::span<const unsigned char> leaf_der)>;

using PeerCheck = std::variant<TrustStore, LeafCheck>;

struct Settings {
  PeerCheck peer_check;
  // From resolving the name until the reply body has been read.
  std::chrono::milliseconds time_limit{20'000};
  // The largest reply body read; a larger one fails rather than filling memory.
  std::size_t reply_body_limit = std::size_t{64} << 20;
  std::string user_agent = "OSTEL-Talvor/1.6.1";
};

struct Header {
  std::string name;
  std::string value;
};

struct Body {
  std::string content_type;
  std::string text;
};

// Which reply bodies are read; one that is not read is left on the wire.
struct BodyReading {
  bool on_success = true;       // status 200-299
  bool on_unauthorized = true;  // status 401
};

struct Request {
  Method method = Method::Get;
  std::string target;  // path and query, sent as they are
  std::vector<Header> headers;
  // Sent as "Authorization: Bearer …"; its value is never shown anywhere.
  std::optional<json::Secret> bearer;
  std::optional<Body> body;
  BodyReading reading;
};

// Where an exchange failed.
enum class Stage : std::uint8_t {
  Request,     // a header value that could not be sent; nothing was dialled
  ServerName,  // the TLS layer refused the host as a server name
  Resolve,
  Connect,
  Handshake,
  Send,
  Receive,   // before or while the status line and headers arrived
  ReadBody,  // after the status arrived
};

struct Failure {
  Stage stage = Stage::Request;
  std::string cause;      // the words of the layer that failed
  std::string rejection;  // the leaf check's refusal, when it refused the certificate
  bool timed_out = false;
};

struct Reply {
  std::uint16_t status = 0;
  std::string reason;  // the status's standard phrase ("Conflict")
  // The body as received (empty when not read), or why reading it failed.
  std::expected<std::string, Failure> body;
};

}  // namespace talvor::https
