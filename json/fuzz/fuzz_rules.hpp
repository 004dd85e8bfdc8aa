#pragma once
// The rules every fuzz target asserts of the reader it feeds, beyond not
// crashing: what was read writes a text that reads back the same (read, write,
// read is stable); an error text holds no raw control byte; and it never holds
// a secret the input carried.
#include <cstddef>
#include <cstdint>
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

// A reader of reply text, picked by a target from its input's first byte.
using Reader = void (*)(std::string_view);

// Hands the input after its first byte to the reader that byte picks, so one
// target covers many records and the fuzzer learns which byte reaches which.
template <std::size_t N>
void read_with_first_byte(const Reader (&readers)[N], const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  readers[data[0] % N](std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
}

// Marks every string at one of the secret keys, at any depth, with a text no
// reader's own words hold; returns how many it marked.
inline std::size_t mark_secrets(json::Value& v, std::span<const std::string_view> keys) {
  std::size_t marked = 0;
  if (v.kind() == json::Kind::Array) {
    for (json::Value& e : v.as_array()) marked += mark_secrets(e, keys);
  } else if (v.kind() == json::Kind::Object) {
    for (auto& m : v.as_object()) {
      for (std::string_view key : keys) {
        if (m.key != key || m.value.kind() != json::Kind::String) continue;
        m.value = json::Value("zq-secret-marker-" + std::to_string(marked++));
      }
      marked += mark_secrets(m.value, keys);
    }
  }
  return marked;
}

// check_stable, then: with the input's secrets marked, a refused read's error
// text holds none of them. `read` takes the marked value and reads it as the
// target's reader does (from its text or its argument tree).
template <class Read>
void check_stable_keeping_secrets(std::string_view input,
                                  std::span<const std::string_view> secret_keys, Read read) {
  auto value = json::parse_text(input);
  if (!value) return;
  check_stable(read(*value));
  // The marker must come only from a secret: an input that already spells it
  // elsewhere (a fuzzer learns it from the comparison below) proves nothing.
  if (input.find("zq-secret-marker") != std::string_view::npos) return;
  if (mark_secrets(*value, secret_keys) == 0) return;
  const auto marked = read(*value);
  check_stable(marked);
  if (!marked && marked.error().message.find("zq-secret-marker") != std::string::npos) {
    broken("an error text holds no secret", marked.error().message);
  }
}

}  // namespace talvor::fuzz
