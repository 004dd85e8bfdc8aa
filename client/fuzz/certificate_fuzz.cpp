// The certificate walk that runs before the pin check, on whatever bytes a
// peer presents: it finds a subjectPublicKeyInfo that is one whole DER
// element inside the certificate, or says why not in a printable text.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "../src/certificate_der.hpp"
#include "fuzz_rules.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> certificate(data, size);
  const auto spki = talvor::client::detail::subject_public_key_info(certificate);
  if (!spki) {
    for (char c : spki.error()) {
      if (static_cast<unsigned char>(c) < 0x20)
        talvor::fuzz::broken("an error text is printable", spki.error());
    }
    return 0;
  }
  const auto* begin = certificate.data();
  const auto* end = begin + certificate.size();
  if (spki->data() < begin || spki->data() + spki->size() > end) {
    talvor::fuzz::broken("the key info lies inside the certificate", "");
  }
  // A DER SEQUENCE: its tag, and a length that covers exactly the rest.
  if (spki->size() < 2 || (*spki)[0] != 0x30)
    talvor::fuzz::broken("the key info is a SEQUENCE", "");
  std::size_t length = (*spki)[1];
  std::size_t header = 2;
  if (length & 0x80) {
    const std::size_t bytes = length & 0x7f;
    if (bytes == 0 || bytes > 4 || spki->size() < 2 + bytes) {
      talvor::fuzz::broken("the key info's length is definite and short", "");
    }
    length = 0;
    for (std::size_t i = 0; i < bytes; ++i) length = (length << 8) | (*spki)[2 + i];
    header += bytes;
  }
  if (header + length != spki->size())
    talvor::fuzz::broken("the key info is one whole element", "");
  return 0;
}
