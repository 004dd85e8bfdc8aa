/*
 * ASCII lower-casing and splitting at Unicode white space for UTF-8 text. The words returned are
 * views into the caller's text, so that text must outlive them.
 */
#include "talvor/client/text.hpp"

#include "talvor/json/utf8.hpp"

namespace talvor::client {

std::string to_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t word_start = std::string_view::npos;
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t code = 0;
    std::size_t length = json::utf8_sequence(text, at, code);
    const bool space = length > 0 && json::is_unicode_space(code);
    // Length zero means no valid sequence starts here: the byte then counts as one non-space
    // character, which keeps it in its word and the loop moving.
    if (length == 0) length = 1;
    if (space && word_start != std::string_view::npos) {
      words.push_back(text.substr(word_start, at - word_start));
      word_start = std::string_view::npos;
    } else if (!space && word_start == std::string_view::npos) {
      word_start = at;
    }
    at += length;
  }
  if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
  return words;
}

bool is_blank(std::string_view text) {
  return split_white_space(text).empty();
}

}  // namespace talvor::client
