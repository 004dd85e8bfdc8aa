/*
 * Walks a DER certificate from the outside in and returns the bytes of its public key element.
 * Elements is a cursor that checks one tag and length at a time, and step_over uses it to pass the
 * fields that are not needed. Each level must be used up exactly, so extra or misplaced elements
 * are refused. All results are views into the caller's buffer; nothing is copied except error
 * texts.
 */
#include "certificate_der.hpp"

#include <initializer_list>
#include <string_view>

namespace talvor::client::detail {
namespace {

using Bytes = std::span<const unsigned char>;

constexpr unsigned char kInteger = 0x02;
constexpr unsigned char kBitString = 0x03;
constexpr unsigned char kSequence = 0x30;
// Context tags combine 0x80 for the class, 0x20 when the element is constructed, and the field
// number: 0xa3 is 0x80 + 0x20 + 3, while 0x81 is a primitive field 1.
constexpr unsigned char kVersion = 0xa0;          // [0] EXPLICIT
constexpr unsigned char kIssuerUniqueId = 0x81;   // [1] IMPLICIT
constexpr unsigned char kSubjectUniqueId = 0x82;  // [2] IMPLICIT
constexpr unsigned char kExtensions = 0xa3;       // [3] EXPLICIT

// Both spans point into the certificate's bytes and are valid only as long as that buffer is.
struct Element {
  Bytes whole;  // tag, length and contents
  Bytes contents;
};

std::unexpected<std::string> fault(std::string_view what, std::string_view problem) {
  return std::unexpected(std::string(what) + ": " + std::string(problem));
}

// The elements of one constructed element's contents, read in order.
class Elements {
 public:
  explicit Elements(Bytes bytes) : rest_(bytes) {}

  // False at the end of the bytes, which is how an optional element that would come last counts as
  // absent.
  bool next_is(unsigned char tag) const { return !rest_.empty() && rest_.front() == tag; }
  bool at_end() const { return rest_.empty(); }

  // The next element, which must carry `tag`, in DER's form: a one-byte tag
  // and a definite length in its shortest encoding.
  std::expected<Element, std::string> next(unsigned char tag, std::string_view what) {
    if (rest_.size() < 2) return fault(what, "missing or truncated");
    if (rest_[0] != tag) return fault(what, "unexpected tag");
    // A value below 0x80 is the length itself. Otherwise its low seven bits say how many length
    // bytes follow.
    std::size_t length = rest_[1];
    std::size_t header = 2;
    if ((length & 0x80) != 0) {
      const std::size_t count = length & 0x7f;
      // 0x80 is BER's indefinite length, which DER does not allow.
      if (count == 0 || count > 4) return fault(what, "length not in DER form");
      if (rest_.size() < header + count) return fault(what, "truncated");
      length = 0;
      // The length bytes are big-endian: 82 01 0a gives count 2, length 0x010a = 266 and a header
      // of 4 bytes. The limit of four bytes keeps the shift from overflowing a 32-bit size.
      for (std::size_t i = 0; i < count; ++i) length = (length << 8) | rest_[header + i];
      // A leading zero byte, or a value that fits the short form, means a shorter encoding exists:
      // 81 7f is refused because 7f alone would do.
      if (rest_[header] == 0 || length < 0x80) return fault(what, "length not in DER form");
      header += count;
    }
    // The header is known to fit by now, so the subtraction cannot wrap, whereas header + length
    // could where sizes have 32 bits.
    if (length > rest_.size() - header) return fault(what, "truncated");
    Element element{rest_.first(header + length), rest_.subspan(header, length)};
    // The cursor moves only on success; after a fault it still stands at the refused element.
    rest_ = rest_.subspan(header + length);
    return element;
  }

 private:
  Bytes rest_;
};

// An element a structure holds in its place: its tag, its name, and whether
// it may be left out.
struct Slot {
  unsigned char tag;
  std::string_view name;
  bool optional = false;
};

// Steps over the elements of `slots` in order, checking each one's form.
std::expected<void, std::string> step_over(Elements& in, std::initializer_list<Slot> slots) {
  for (const Slot& slot : slots) {
    // An absent optional slot consumes nothing. An optional element that is repeated or out of
    // order is not matched here, and shows up later as a wrong tag or as bytes left over.
    if (slot.optional && !in.next_is(slot.tag)) continue;
    if (auto e = in.next(slot.tag, slot.name); !e) return std::unexpected(std::move(e).error());
  }
  return {};
}

}  // namespace

// The outer structure is checked in full before the fields of tbsCertificate are read, so a
// truncated signature fails the call even though the key comes earlier in the bytes.
std::expected<Bytes, std::string> subject_public_key_info(Bytes certificate) {
  Elements top(certificate);
  auto cert = top.next(kSequence, "Certificate");
  if (!cert) return std::unexpected(std::move(cert).error());
  if (!top.at_end()) return fault("Certificate", "bytes after its end");

  Elements parts(cert->contents);
  auto tbs = parts.next(kSequence, "tbsCertificate");
  if (!tbs) return std::unexpected(std::move(tbs).error());
  auto signed_by =
      step_over(parts, {{kSequence, "signatureAlgorithm"}, {kBitString, "signatureValue"}});
  if (!signed_by) return std::unexpected(std::move(signed_by).error());
  if (!parts.at_end()) return fault("Certificate", "more than three elements");

  Elements fields(tbs->contents);
  // version is optional because a version 1 certificate leaves out its default value.
  auto before = step_over(fields, {{kVersion, "version", true},
                                   {kInteger, "serialNumber"},
                                   {kSequence, "signature"},
                                   {kSequence, "issuer"},
                                   {kSequence, "validity"},
                                   {kSequence, "subject"}});
  if (!before) return std::unexpected(std::move(before).error());
  auto spki = fields.next(kSequence, "subjectPublicKeyInfo");
  if (!spki) return std::unexpected(std::move(spki).error());
  auto after = step_over(fields, {{kIssuerUniqueId, "issuerUniqueID", true},
                                  {kSubjectUniqueId, "subjectUniqueID", true},
                                  {kExtensions, "extensions", true}});
  if (!after) return std::unexpected(std::move(after).error());
  if (!fields.at_end()) return fault("tbsCertificate", "unexpected element at its end");

  Elements key(spki->contents);
  auto inner = step_over(key, {{kSequence, "algorithm"}, {kBitString, "subjectPublicKey"}});
  if (!inner) return std::unexpected(std::move(inner).error());
  if (!key.at_end()) return fault("subjectPublicKeyInfo", "more than two elements");
  // The whole element is returned, not just its contents, so the tag and length bytes are part of
  // the result.
  return spki->whole;
}

}  // namespace talvor::client::detail
