#pragma once
// Tables of reading cases for wire records: each case is a reply text and
// either the text the record writes after reading it, or the reading error.

#include <gtest/gtest.h>

#include <string>

#include "talvor/json/codec.hpp"

namespace cases {

struct Case {
  const char* name;
  std::string text;
  std::string written;     // what the record read from `text` writes; empty with an error
  std::string error = {};  // the reading error without its position; empty: reads
};

inline std::string without_position(const std::string& e) {
  const auto at = e.rfind(" at line ");
  return at == std::string::npos ? e : e.substr(0, at);
}

// Reads `c.text` as reply text. A good case must write `c.written` and read
// back from that text as the same value; a refused one must fail with `c.error`.
template <class T>
void check(const Case& c) {
  SCOPED_TRACE(c.name);
  const auto read = talvor::json::from_text<T>(c.text);
  if (!c.error.empty()) {
    ASSERT_FALSE(read.has_value()) << talvor::json::to_text(*read);
    EXPECT_EQ(without_position(read.error().message), c.error);
    return;
  }
  ASSERT_TRUE(read.has_value()) << read.error().message;
  const std::string written = talvor::json::to_text(*read);
  EXPECT_EQ(written, c.written);
  const auto again = talvor::json::from_text<T>(written);
  ASSERT_TRUE(again.has_value()) << again.error().message;
  EXPECT_TRUE(*again == *read) << written;
}

template <class T, std::size_t N>
void check_all(const Case (&table)[N]) {
  for (const Case& c : table) check<T>(c);
}

// Reads an IPC argument: the tree the framework hands a command.
template <class T>
talvor::json::Result<T> from_argument(const std::string& text) {
  const auto value = talvor::json::parse_text(text);
  EXPECT_TRUE(value.has_value()) << text;
  return talvor::json::from_tree<T>(talvor::json::to_tree(*value));
}

}  // namespace cases
