/*
 * Adapts the shared HTTPS transport to the daemon: it supplies the certificate check and the
 * authorization value, and puts failures into words. Those words matter beyond display, since
 * later code searches the chain for timeouts and pin refusals.
 */
#include "dial.hpp"

#include <memory>

#include "talvor/client/pinning.hpp"
#include "talvor/https/header.hpp"

namespace talvor::client::detail {

https::LeafCheck pinned_key(const std::string& pin) {
  // The check shares ownership of the verifier, so it stays usable after this function returns,
  // and its copies use the same verifier.
  auto verifier = std::make_shared<const SpkiPinVerifier>(pin);
  return [verifier](std::span<const unsigned char> leaf_der) { return verifier->verify(leaf_der); };
}

std::expected<std::string, ErrorChain> bearer_authorization(const json::Secret& token) {
  std::string value = "Bearer " + token.reveal();
  if (auto refusal = https::header_value_refusal("Authorization", value)) {
    return std::unexpected(ErrorChain(std::move(*refusal)));
  }
  return value;
}

ErrorChain failure_chain(const https::Failure& failure) {
  using https::Stage;
  // Builds the chain from the inside out: the cause, then the peer check's rejection if there is
  // one, then the step's words.
  const auto step = [&failure](std::string words) {
    ErrorChain chain(failure.cause);
    if (!failure.rejection.empty()) chain.context(failure.rejection);
    return std::move(chain.context(std::move(words)));
  };
  switch (failure.stage) {
    case Stage::Request:
    case Stage::ServerName:
      return ErrorChain(failure.cause);
    case Stage::Resolve:
      // A timeout replaces the cause with words containing "timed out", which transport_body
      // recognises and reports as a timeout.
      return std::move(ErrorChain(failure.timed_out ? "name resolution timed out" : failure.cause)
                           .context("dns error"));
    case Stage::Connect:
      return step("tcp connect error");
    case Stage::Handshake:
      return step("tls handshake error");
    case Stage::Send:
      return step("error writing request");
    case Stage::Receive:
      return step("error reading reply");
    case Stage::ReadBody:
      return std::move(ErrorChain(failure.cause).context("error decoding response body"));
  }
  // Reached only if the stage holds a value outside the cases above; the cause is still reported.
  return ErrorChain(failure.cause);
}

}  // namespace talvor::client::detail
