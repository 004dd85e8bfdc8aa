#pragma once
// The rules every fuzz target asserts of the reader it feeds, beyond not
// crashing: what was read writes a text that reads back the same (read, write,
// read is stable); an error text holds no raw control byte; and it never holds
// a secret the input carried.
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "talvor/json/codec.hpp"

namespace talvor::fuzz {

[[noreturn]] inline void broken(std::string_view rule, std::string_view detail) {
  std::fprintf(stderr, "rule broken: %.*s\n%.*s\n", static_cast<int>(rule.size()), rule.data(),
               static_cast<int>(detail.size() > 2000 ? 2000 : detail.size()), detail.data());
  std::abort();
}

inline void check_printable(const json::Error& error) {
  for (char c : error.message) {
    if (static_cast<unsigned char>(c) < 0x20) broken("an error text is printable", error.message);
  }
}

// The record read, or the error: a read value must write a text that reads
// back and writes the same text again; an error must be printable.
template <class T>
void check_stable(const json::Result<T>& read) {
  if (!read) {
    check_printable(read.error());
    return;
  }
  const std::string written = json::to_text(*read);
  const auto again = json::from_text<T>(written);
  if (!again)
    broken("what was read writes a text that reads back", written + "\n" + again.error().message);
  if (json::to_text(*again) != written) broken("read, write, read is stable", written);
}

// Reads the text as reply text and, when it is JSON, as the IPC argument tree.
template <class T>
void read_text_and_tree(std::string_view text) {
  check_stable(json::from_text<T>(text));
  if (auto value = json::parse_text(text)) check_stable(json::from_tree<T>(json::to_tree(*value)));
}

// The strings at any of the secret keys, at any depth of the value, that are
// long enough and stand nowhere else in the input: an error that holds one
// can only have taken it from a secret.
inline void collect_secrets(const json::Value& v, std::span<const std::string_view> keys,
                            std::string_view input, std::vector<std::string>& out) {
  if (v.kind() == json::Kind::Array) {
    for (const json::Value& e : v.as_array()) collect_secrets(e, keys, input, out);
  } else if (v.kind() == json::Kind::Object) {
    for (const auto& m : v.as_object()) {
      for (std::string_view key : keys) {
        if (m.key != key || m.value.kind() != json::Kind::String) continue;
        const std::string& s = m.value.as_string();
        if (s.size() >= 12 && input.find(s) == input.rfind(s)) out.push_back(s);
      }
      collect_secrets(m.value, keys, input, out);
    }
  }
}

inline void check_no_secret(const json::Error& error, std::string_view input,
                            std::span<const std::string_view> secret_keys) {
  const auto value = json::parse_text(input);
  if (!value) return;
  std::vector<std::string> secrets;
  collect_secrets(*value, secret_keys, input, secrets);
  for (const std::string& s : secrets) {
    if (error.message.find(s) != std::string::npos) broken("an error text holds no secret", s);
  }
}

// check_stable, and for a refused read check_no_secret.
template <class T>
void check_stable_keeping_secrets(const json::Result<T>& read, std::string_view input,
                                  std::span<const std::string_view> secret_keys) {
  check_stable(read);
  if (!read) check_no_secret(read.error(), input, secret_keys);
}

}  // namespace talvor::fuzz
