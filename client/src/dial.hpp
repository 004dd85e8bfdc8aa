#pragma once
// What reaching the server adds to the shared transport's steps, for its
// requests and its live stream alike: the pinned key as the peer check, the
// bearer token's header rule, and the words a failure to reach it is told in.

#include <expected>
#include <string>

#include "talvor/client/error_chain.hpp"
#include "talvor/https/request.hpp"
#include "talvor/json/secret.hpp"

namespace talvor::client::detail {

// Accepts only the leaf certificate whose key has the pin's fingerprint; a
// refusal carries the verifier's text.
https::LeafCheck pinned_key(const std::string& pin);

// "Bearer " and the token, refused (without the token in the error) when a
// control character would end the header line early.
std::expected<std::string, ErrorChain> bearer_authorization(const json::Secret& token);

// A failure of the transport as the server client's chain of texts: the
// step's words outermost, the pin verifier's refusal when it refused, and
// the layer's words as the root cause.
ErrorChain failure_chain(const https::Failure& failure);

}  // namespace talvor::client::detail
