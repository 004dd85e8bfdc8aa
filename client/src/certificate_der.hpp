#pragma once
// The structure of a DER certificate (RFC 5280, section 4.1) read as far as
// the key pin needs: every element's tag and length are checked down to the
// subjectPublicKeyInfo, but no value is decoded, the key least of all.

#include <expected>
#include <span>
#include <string>

namespace talvor::client::detail {

// The subjectPublicKeyInfo element exactly as it stands in the certificate
// (its tag, length, algorithm identifier and key bit string), or what is
// wrong with the bytes as a certificate.
std::expected<std::span<const unsigned char>, std::string> subject_public_key_info(
    std::span<const unsigned char> certificate);

}  // namespace talvor::client::detail
