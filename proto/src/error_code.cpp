#include "talvor/proto/error_code.hpp"

#include <array>

namespace talvor::proto {
namespace {

struct Entry {
  std::string_view name;
  std::string_view debug;
  std::string_view params;
  std::string_view message;
};

// Indexed by the code's number, every byte value included so that no cast can
// read past the end; an entry with an empty name is no code.
constexpr std::array<Entry, 256> build_table() {
  std::array<Entry, 256> table{};
#define TALVOR_ERROR_CODE(number, enumerator, name, params, message) \
  table[number] = Entry{name, #enumerator, params, message};
#include "talvor/proto/error_code_list.inc"
#undef TALVOR_ERROR_CODE
  return table;
}

constexpr auto table = build_table();

const Entry& entry(ErrorCode code) {
  return table[static_cast<std::size_t>(code)];
}

}  // namespace

std::string_view as_str(ErrorCode code) {
  return entry(code).name;
}

std::string_view debug_name(ErrorCode code) {
  return entry(code).debug;
}

std::string_view params_of(ErrorCode code) {
  return entry(code).params;
}

std::string_view message_of(ErrorCode code) {
  return entry(code).message;
}

std::optional<ErrorCode> error_code_from_number(unsigned number) {
  if (number > max_error_code || table[number].name.empty()) return std::nullopt;
  return static_cast<ErrorCode>(number);
}

std::ostream& operator<<(std::ostream& os, ErrorCode code) {
  return os << debug_name(code);
}

}  // namespace talvor::proto
