// The key-pinning verifier: what the fingerprint covers, which pins match,
// and the exact rejection texts.
#include "talvor/client/pinning.hpp"

#include <gtest/gtest.h>

#include "case_name.hpp"

#include <algorithm>
#include <sstream>

#include "certificates.hpp"

namespace client = talvor::client;
using certificates::self_signed;

namespace {

// Works on its own copy, so the caller's string is left alone. The lambda takes unsigned char
// because std::toupper is undefined for negative values, which a plain char can hold.
std::string upper(std::string s) {
  std::ranges::transform(s, s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

TEST(SpkiFingerprint, HashesTheWholeSubjectPublicKeyInfoElement) {
  // For Ed25519 the element is 44 bytes: a fixed 12-byte header (SEQUENCE,
  // algorithm identifier 1.3.101.112, BIT STRING) and the 32-byte key.
  auto key = certificates::ed25519_key();
  // The two length bytes fit a 32-byte key only. 0x21 is 33: the zero byte for unused bits plus
  // the key. 0x2a is 42: 7 bytes of algorithm identifier, 3 of BIT STRING header and the 32 of the
  // key.
  std::vector<unsigned char> spki = {0x30, 0x2a, 0x30, 0x05, 0x06, 0x03,
                                     0x2b, 0x65, 0x70, 0x03, 0x21, 0x00};
  const auto raw = certificates::raw_public_key(key.get());
  // A key of another size would make the lengths written into the header wrong, so the test stops
  // before the two are joined.
  ASSERT_EQ(raw.size(), 32u);
  spki.insert(spki.end(), raw.begin(), raw.end());

  const auto fingerprint = client::spki_fingerprint(self_signed(key.get()));
  ASSERT_TRUE(fingerprint) << fingerprint.error();
  EXPECT_EQ(*fingerprint, certificates::sha256_hex(spki));
  // SHA-256 gives 32 bytes, written as two hex digits each.
  EXPECT_EQ(fingerprint->size(), 64u);
}

TEST(SpkiFingerprint, DependsOnTheKeyAlone) {
  auto key = certificates::p256_key();
  const auto first = client::spki_fingerprint(self_signed(key.get()));
  // Same key, but another subject, serial and lifetime, as a renewal would bring; the fingerprint
  // has to survive it.
  const auto renewed = client::spki_fingerprint(
      self_signed(key.get(), {.subject = "other", .serial = 99, .not_after_days = 900}));
  const auto new_key = certificates::p256_key();
  const auto rekeyed = client::spki_fingerprint(self_signed(new_key.get()));
  EXPECT_EQ(*first, *renewed);
  EXPECT_NE(*first, *rekeyed);
}

// The element is taken as it stands in the certificate: its hash is the hash
// of the key's own encoding, for every kind of key, with or without the
// extensions that follow it.
TEST(SpkiFingerprint, IsTheHashOfTheKeysOwnEncodingForEveryKind) {
  // The element type is deduced from the braced list, so a maker added here must have the same
  // signature as the others.
  for (auto make : {&certificates::p256_key, &certificates::ed25519_key, &certificates::rsa_key}) {
    auto key = make();
    const std::string expected = certificates::sha256_hex(certificates::spki_der(key.get()));
    // Extensions come after the key inside the certificate, so running both ways shows that the
    // element is cut at its own end and not at the end of what surrounds it.
    for (bool extensions : {false, true}) {
      const auto fingerprint =
          client::spki_fingerprint(self_signed(key.get(), {.extensions = extensions}));
      ASSERT_TRUE(fingerprint) << fingerprint.error();
      EXPECT_EQ(*fingerprint, expected) << EVP_PKEY_get0_type_name(key.get()) << extensions;
    }
  }
}

// Bytes that do not have a certificate's shape, each refused with what is wrong.
TEST(SpkiFingerprint, RefusesWhatIsNoDerCertificate) {
  auto key = certificates::p256_key();
  // The next two cases are this certificate with one byte dropped or added, so that byte alone is
  // the reason for the refusal.
  const auto cert = self_signed(key.get(), {.extensions = true});
  auto truncated = cert;
  truncated.pop_back();
  auto trailing = cert;
  trailing.push_back(0x00);
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* problem;
  };
  // The handmade cases are tag, length, content. 0x80 is the indefinite length, which DER forbids;
  // 0x81 0x01 spells length 1 in the long form though the short one fits; 0x84 claims 0x7fffffff
  // bytes and brings none. In empty_tbs the outer 8 bytes add up (2 + 2 + 4), so the parser gets
  // inside and stops at the first field it must have, the serial number.
  const std::vector<Case> cases = {
      {"empty", {}, "Certificate: missing or truncated"},
      {"truncated", truncated, "Certificate: truncated"},
      {"trailing_byte", trailing, "Certificate: bytes after its end"},
      {"indefinite_length", {0x30, 0x80, 0x00, 0x00}, "Certificate: length not in DER form"},
      {"long_form_for_a_short_length",
       {0x30, 0x81, 0x01, 0x05},
       "Certificate: length not in DER form"},
      {"length_past_the_end", {0x30, 0x84, 0x7f, 0xff, 0xff, 0xff}, "Certificate: truncated"},
      {"no_tbs_sequence", {0x30, 0x03, 0x02, 0x01, 0x00}, "tbsCertificate: unexpected tag"},
      {"empty_tbs",
       {0x30, 0x08, 0x30, 0x00, 0x30, 0x00, 0x03, 0x02, 0x00, 0x00},
       "serialNumber: missing or truncated"},
  };
  for (const Case& c : cases) {
    const auto result = client::spki_fingerprint(c.bytes);
    // error() may be read only when there is no value, so a case that is wrongly accepted ends the
    // test here.
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), std::string("certificate is not valid X.509: ") + c.problem)
        << c.name;
  }
}

TEST(SpkiFingerprint, RefusesBytesThatAreNoCertificate) {
  const std::string text = "not a certificate";
  // The text starts with 'n', 0x6e, where a certificate has the SEQUENCE tag 0x30. Just the common
  // prefix is checked below; the exact problems belong to the table above.
  const auto result =
      client::spki_fingerprint({reinterpret_cast<const unsigned char*>(text.data()), text.size()});
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("certificate is not valid X.509: ")) << result.error();
}

// The pin is a template, since the key is made anew in each run: "{}" takes the fingerprint in
// place, and a pin that is exactly "UPPER" becomes the fingerprint in capitals. PrintTo lets gtest
// show the name instead of the raw bytes of the struct.
struct PinCase {
  const char* name;
  std::string pin;  // "{}" is replaced by the certificate's fingerprint
  bool accepted;
  friend void PrintTo(const PinCase& c, std::ostream* os) { *os << c.name; }
};

class Pins : public testing::TestWithParam<PinCase> {};

TEST_P(Pins, MatchOnlyTheExactFingerprint) {
  const auto& c = GetParam();
  auto key = certificates::p256_key();
  const auto cert = self_signed(key.get());
  const std::string fingerprint = *client::spki_fingerprint(cert);
  std::string pin = c.pin;
  // Only the two braces are replaced, so the spaces around them stay: " {}" becomes a space and 64
  // digits.
  if (auto at = pin.find("{}"); at != std::string::npos) pin.replace(at, 2, fingerprint);
  if (pin == "UPPER") pin = upper(fingerprint);

  const auto verdict = client::SpkiPinVerifier(pin).verify(cert);
  // Not fatal, so the rejection text is still compared when the verdict is not the expected one.
  EXPECT_EQ(verdict.has_value(), c.accepted);
  if (!verdict) {
    // The message quotes the pin in lower case but otherwise as given, spaces included. An empty
    // pin leaves nothing between "ожидался " and the comma.
    std::string lowered = pin;
    std::ranges::transform(lowered, lowered.begin(),
                           [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    EXPECT_EQ(verdict.error(),
              "сертификат сервера не совпадает с сохранённым при установке: "
              "ожидался " +
                  lowered + ", получен " + fingerprint);
  }
}

// Case is forgiven, spaces are not trimmed, and an empty or malformed pin gets no error of its
// own: it is refused by verify with the same mismatch text as the pin of another key.
INSTANTIATE_TEST_SUITE_P(
    Verifier, Pins,
    testing::Values(PinCase{"exact lower-case pin", "{}", true},
                    PinCase{"upper-case pin", "UPPER", true},
                    PinCase{"leading space", " {}", false}, PinCase{"trailing space", "{} ", false},
                    PinCase{"empty pin", "", false},
                    PinCase{"pin of another key",
                            "00000000000000000000000000000000000000000000000000000000000000ff",
                            false},
                    PinCase{"malformed pin", "zz", false}),
    CaseName{});

TEST(SpkiPinVerifier, IgnoresDatesNamesAndIssuer) {
  auto key = certificates::p256_key();
  // Valid from 30 days ago until yesterday and under another name. The pin below comes from a
  // different certificate of the same key, so the key is all the two have in common.
  const auto expired = self_signed(
      key.get(), {.subject = "some.other.host", .not_before_days = -30, .not_after_days = -1});
  const client::SpkiPinVerifier verifier(*client::spki_fingerprint(self_signed(key.get())));
  EXPECT_TRUE(verifier.verify(expired));
}

TEST(SpkiPinVerifier, UnreadableCertificateIsNoMismatch) {
  // A well-formed SEQUENCE of 3 bytes that holds a BOOLEAN, so the outer header passes and the
  // refusal comes from what is inside.
  const std::vector<unsigned char> junk = {0x30, 0x03, 0x01, 0x01, 0xff};
  const auto verdict = client::SpkiPinVerifier("ab").verify(junk);
  ASSERT_FALSE(verdict);
  EXPECT_TRUE(verdict.error().starts_with(
      "cannot read the server certificate: certificate is not valid X.509: "))
      << verdict.error();
  // The mismatch phrase must stay out of this text, so that a reader searching for it can tell an
  // unreadable certificate from a changed key.
  EXPECT_EQ(verdict.error().find(client::kPinMismatchPhrase), std::string::npos);
}

TEST(SpkiPinVerifier, DebugPrintNamesBothFields) {
  // The pin goes in as AB12 and is printed as ab12: what the verifier shows is the lower-case
  // form.
  std::ostringstream os;
  os << client::SpkiPinVerifier("AB12");
  EXPECT_EQ(os.str(), "SpkiPinVerifier { expected_spki_sha256: \"ab12\", provider: OpenSSL }");
}

}  // namespace
